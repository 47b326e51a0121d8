#pragma once
// The window "Mail Gönder": a subject and a message to the distributor, sent on a worker with the
// contact data of the customer this machine is registered for (also while a sales representative
// works for another customer). The window stays open after a send; it cannot close while one runs.

#include "protocol/baglantiu.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velun {

class ServerConnection;

inline const QString kMailGonderildi = QStringLiteral("Mail Gönderildi !");
inline const QString kMailGondermedeHata = QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !");
inline const QString kLutfenBaslik = QStringLiteral("Lütfen Başlık Giriniz !");
inline const QString kLutfenKonu = QStringLiteral("Lütfen Konu Giriniz !");

// The lines joined with ","; a line with a blank, a comma, a double quote or a control character
// stands in double quotes, its double quotes doubled.
QString CommaText(const QStringList& lines);
// The lines of a multi-line box: a line break at the very end starts no further line.
QStringList TextLines(const QString& text);

class Tmailform : public QDialog
{
    Q_OBJECT
public:
    ~Tmailform() override;

    // The window over owner with its own copy of the login record and its own clone of connection.
    static std::unique_ptr<Tmailform> Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                         const ServerConnection& connection);

    std::shared_ptr<ServerConnection> con; // shared with a running send
    TSonucBilgisi Bilgim;
    QLineEdit* baslik = nullptr;
    QPlainTextEdit* konu = nullptr;
    QPushButton* Button2 = nullptr; // "Gönder"
    QPushButton* Button1 = nullptr; // "Kapat"

    void Button2Click();
    void Button1Click();
    bool sending() const { return m_sending; }

signals:
    // A send has ended and its message has been shown.
    void sendFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    explicit Tmailform(QWidget* owner);
    bool m_sending = false;
};

} // namespace velun
