#pragma once

#include "reports/engine/reportlayout.h"

namespace tekavo::reports {

// The page furniture that the catalogue's reports share.

FontSpec arial(double size = 9);
FontSpec segoe(double size = 9);
FontSpec courier(double size = 8);
FontSpec times(double size = 9);
inline QColor silver()
{
    return QColor(192, 192, 192);
}

// A page header with the heading (bold 16 pt) at the top left in a top-and-bottom box
// about 72 mm wide, and a double-width rule along its bottom edge.
Band pageHeader(const QString& heading, double height, double headingY = 4.0, QColor rule = silver());

// One entry of a footer column: a label, or a system value with its prefix.
struct FooterEntry
{
    ElementKind kind = ElementKind::Label;
    QString text;
};

// A page footer in Courier New, rules along its top and bottom, three lines: the left
// column, the centre bottom line (the maker's web address) and the right column.
Band pageFooter(double size, const QList<FooterEntry>& left, const QList<FooterEntry>& right,
                QColor rule = silver());
// The left column most reports print: printing time, rows printed, page number.
QList<FooterEntry> standardFooterLeft();

// The address printed in the centre of the footer: the maker's web site.
QString footerAddress();

} // namespace tekavo::reports
