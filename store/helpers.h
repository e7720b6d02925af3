#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tekavo {

// Values that may be null.
QString VarToStrDef(const QVariant& value, const QString& def);
int VarToIntDef(const QVariant& value, int def); // throws StoreError when not a number
double VarToFloatDef(const QVariant& value, double def);
QString VarToIntText(const QVariant& value); // "0" when null
QString VarToSqlText(const QVariant& value); // 'text' with doubled quotes
QVariant IifVar(bool condition, const QVariant& whenTrue, const QVariant& whenFalse);

// Text.
QString NthToken(const QString& separators, const QString& text, int n);
QString ReplaceChar(const QVariant& value, QChar ch, const QString& replacement);
QString EscapeText(const QVariant& value);
QString SafeFileName(const QString& text);
QString JoinLines(const QString& text, const QString& separator);
QByteArray ToLabelCodePage(const QString& text); // IBM852 bytes for the label printer
QString KeepNumberChars(const QString& text);
QString KeepDigits(const QString& text);
int ParseIntLoose(const QString& text);
int CountChar(QChar ch, const QString& text);
QString CapitalizeWords(const QString& text);
// UTF-8 bytes with the Hungarian letters turned into code page 1250 bytes.
QByteArray Utf8ToHungarian(const QByteArray& utf8);
// The same, decoded from code page 1250 for use in the program.
QString Utf8ToHungarianText(const QByteArray& utf8);

// SQL texts: lists of lines with one "WHERE" and one "ORDER" line.
QString SetWhere(QStringList& sql, const QString& condition);
QString SetOrderBy(QStringList& sql, const QString& ordering);
// The words of a search text: commas and semicolons as blanks, upper-cased, the
// non-empty ones among the first seven blank-separated positions.
QStringList SearchWords(const QString& text);
QString SearchCondition(const QString& fields, const QString& text, bool withAnd);
// One term of SearchCondition answered from memory: SQL LIKE of an upper-cased text
// against '%' + word + '%' ('%' and '_' are wildcards in the word; no escape character).
bool LikeContains(const QString& upperText, const QString& word);

// Dates.
int YearOfDate(const QDate& d);
int MonthOfDate(const QDate& d);
int WeekOfDate(const QDate& d); // ISO 8601

} // namespace tekavo
