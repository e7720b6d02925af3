#pragma once

#include <QLabel>

namespace tekavo {

// A label that shows a data value: always as plain text (a title such as "<b>x</b>" shows
// its brackets), on one line, and cut with "…" to the room the layout gives it, so that a
// long value neither widens its window nor pushes its neighbours away. The whole value,
// when it is cut, is in the tool tip.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    bool isElided() const { return text() != m_oneLine; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void elide();
    QString m_full;
    QString m_oneLine; // the value with its line breaks and tabs as blanks
};

} // namespace tekavo
