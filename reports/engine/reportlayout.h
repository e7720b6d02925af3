#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace tekavo::reports {

// Fonts are named as the layouts name them (Arial, Courier New, Times New Roman,
// Segoe UI); the painter maps them onto installed look-alikes.
struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    FontSpec withSize(double s) const
    {
        FontSpec f = *this;
        f.size = s;
        return f;
    }
    FontSpec asBold() const
    {
        FontSpec f = *this;
        f.bold = true;
        return f;
    }
    FontSpec asItalic() const
    {
        FontSpec f = *this;
        f.italic = true;
        return f;
    }
    bool operator==(const FontSpec&) const = default;
};

enum class Align
{
    Left,
    Center,
    Right
};

enum class ElementKind
{
    Label,       // static text
    Field,       // a field of the current row, as the row source displays it
    DateTime,    // printing date and time
    PageNumber,  // page number
    RowsPrinted, // detail rows printed so far
    Title,       // the report title
    Sum,         // SUM of a numeric field over all rows, formatted with `mask`
    RowCount,    // number of rows of the report (the engine's COUNT)
    TopBottomBox // a box drawn as its top and bottom lines
};

// A control on a band; positions and sizes in millimetres from the band's top-left corner.
struct Element
{
    ElementKind kind = ElementKind::Label;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 4.3;
    QString text;  // caption, or the prefix of a field or system value
    QString field; // data field, or the summed field
    QString mask;  // FORMATNUMERIC mask for numbers ("### ### ##0"), or a number picture ("00000")
    FontSpec font;
    Align align = Align::Left;
    bool autoSize = false;      // width taken from the text
    bool wrap = false;          // word-wrapped in its fixed box; what does not fit is cut
    bool grow = false;          // word-wrapped, grows its band downwards and may flow onto the next page
    bool zeroWhenEmpty = false; // a number field without a value prints as 0 by its mask
    QColor color = Qt::black;
};

enum class BandKind
{
    PageHeader,
    GroupHeader,
    Detail,
    Summary,
    PageFooter
};

struct Band
{
    BandKind kind = BandKind::Detail;
    double height = 0;
    QList<Element> elements;
    bool ruleTop = false;
    bool ruleBottom = false;
    double ruleWidth = 0.2; // mm
    QColor ruleColor = QColor(192, 192, 192);
    QString groupField; // group header: a new group starts when this field's value changes
};

// A report: A4 portrait, margins on all four sides, one column.
struct ReportLayout
{
    QString title; // print job name, printed by the Title system value
    QString name;  // layout name (TqrKonyv2 ...), for logs and tests
    double pageWidth = 210;
    double pageHeight = 297;
    double margin = 10;
    QList<Band> bands;

    const Band* band(BandKind kind) const
    {
        for (const Band& b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
    Band* band(BandKind kind)
    {
        for (Band& b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
    double printableWidth() const { return pageWidth - 2 * margin; }
};

// Building blocks of layouts.
Element label(double x, double y, const QString& text, const FontSpec& font, double w = 0,
              Align align = Align::Left);
Element field(double x, double y, double w, const QString& field, const FontSpec& font,
              Align align = Align::Left);
Element systemValue(ElementKind kind, double x, double y, double w, const QString& prefix,
                    const FontSpec& font, Align align = Align::Left);

// FORMATNUMERIC: a number by a mask of '#', '0', '.' and group separators (blank or ',').
QString formatNumeric(const QString& mask, double value);

} // namespace tekavo::reports
