#pragma once
// The opening advertisement window: the server's opening screens one at a time, with the title, the
// picture and the position "2 / 5", paged by the buttons or the Left and Right keys. A click on a
// picture that leads somewhere closes it with result 1; "Kapat" and any other key close it with 2.

#include "protocol/baglantiu.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <memory>

class QFrame;
class QPushButton;
class QToolButton;

namespace velun {

class BusyIndicator;
class ServerConnection;

// The picture of an advertisement: shown whole in the middle, never enlarged; a click is cxImage1Click.
class ReklamResmi : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }
    // The design size; the picture follows the room it gets and never holds the window larger.
    QSize sizeHint() const override { return {600, 400}; }
    QSize minimumSizeHint() const override { return {100, 100}; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QImage m_picture;
};

class Tacilisreklam : public QDialog
{
    Q_OBJECT
public:
    // Results of the modal loop.
    static constexpr int kAc = 1;    // open the advertisement shown
    static constexpr int kKapat = 2; // closed

    explicit Tacilisreklam(QWidget* AOwner);
    ~Tacilisreklam() override;

    // A window for the owner, set up with its own connection made from _c and a copy of _b, showing
    // advertisement 1 (the load runs in the background).
    static std::unique_ptr<Tacilisreklam> Ac(QWidget* AOwner, const ServerConnection& _c,
                                             const TSonucBilgisi& _b);

    QLabel* Label1 = nullptr;
    ReklamResmi* cxImage1 = nullptr;
    QFrame* Panel1xx = nullptr;
    QToolButton* Button1 = nullptr; // previous
    QToolButton* Button2 = nullptr; // next
    BusyIndicator* gifstokara = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1xxx = nullptr; // "Kapat"

    qint32 adet = 0;
    qint32 sirasi = 1;
    QString arama;

    // Shows advertisement i (from 1): the server's count and that advertisement, fetched on a worker.
    void REsimGoster(int i);
    bool loading() const { return m_loading; }

    void Button1Click();
    void Button2Click();
    void Button1xxxClick();
    void cxImage1Click();
    void FormKeyDown(QKeyEvent* event);

signals:
    void loadFinished(bool ok);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void page(int delta);
    void writePosition();

    std::shared_ptr<ServerConnection> con;
    TSonucBilgisi bilgi;
    bool m_loading = false;
};

} // namespace velun
