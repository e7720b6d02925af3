#pragma once

#include "online/core/online.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tekavo {

// The news window: title, body, a link to the full text, "Többet ne mutassa" and "OK".
class Tfrm_Hirfolyam : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_Hirfolyam(const NewsItem& item, QWidget* parent = nullptr);
    QCheckBox* dontShowBox() const { return m_dontShow; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* linkLabel() const { return m_link; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    int m_number;
    QLabel* m_title;
    QLabel* m_body;
    QLabel* m_details;
    QLabel* m_link;
    QCheckBox* m_dontShow;
    QPushButton* m_ok;
};

// Asks the web site for news in the background, once per call; when there is some,
// shows the news window (owned by `owner`). No network or a bad answer shows nothing.
// `shown` (optional) is called with the window, for tests.
void StartNewsCheck(QWidget* owner, std::function<void(Tfrm_Hirfolyam*)> shown = {});

} // namespace tekavo
