#include "app/gui/elidedlabel.h"

#include <QEvent>

namespace tekavo {

namespace {
// The tool tip shows a long value only so far; the rest is never needed to recognise it.
constexpr int ToolTipChars = 600;
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The layout gives the room; the text's own width asks for none.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    m_oneLine = text;
    for (QChar& c : m_oneLine)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    elide();
}

void ElidedLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QString shown = fontMetrics().elidedText(m_oneLine, Qt::ElideRight, room);
    if (shown != text())
        setText(shown);
    if (shown == m_oneLine) {
        setToolTip(QString());
        return;
    }
    // Tool tips take markup for rich text; the value is escaped so that it stays plain.
    QString tip = m_full.left(ToolTipChars);
    if (m_full.size() > ToolTipChars)
        tip += QChar(0x2026);
    setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>") + tip.toHtmlEscaped() +
               QStringLiteral("</p>"));
}

} // namespace tekavo
