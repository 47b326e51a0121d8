#pragma once
// The request window: a new-user request for a machine no user is registered for ("B2B İstek Formu"),
// or a password-change request from the main window ("Şifre Değiştirme İsteği"), filled with what the
// server knows of the machine's customer. "Gönder" checks nine fields in order and sends the firm's and
// the user's details with the machine identifier to the distributor; the window stays open.

#include "protocol/baglantiu.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velun {

class ServerConnection;

enum class TIstek { tyeni, teski };

inline const QString kIstekGonderildi = QStringLiteral("İsteğiniz Gönderildi!");

class Tkullanicikayit : public QDialog
{
    Q_OBJECT
public:
    ~Tkullanicikayit() override;

    // New-user request: every field empty.
    static std::unique_ptr<Tkullanicikayit> Yeni(QWidget* AOwner, ServerConnection& _c, const TSonucBilgisi& _b);
    // Password-change request: the user and firm from the login record, the address, telephone, fax
    // and tax details from the server's record of the machine's customer.
    static std::unique_ptr<Tkullanicikayit> Ac(QWidget* AOwner, ServerConnection& _c, const TSonucBilgisi& _b);

    TIstek durum = TIstek::tyeni;
    QString _idsi;
    std::unique_ptr<ServerConnection> con; // a clone of the connection handed in
    TSonucBilgisi Bilgim;                  // the window's own copy

    QLabel* lblid = nullptr;
    QLineEdit* firmaadi = nullptr;
    QLineEdit* adres1 = nullptr;
    QLineEdit* adres2 = nullptr;
    QLineEdit* ilce = nullptr;
    QLineEdit* sehir = nullptr;
    QLineEdit* telefon = nullptr;
    QLineEdit* fax = nullptr;
    QLineEdit* vd = nullptr;
    QLineEdit* vn = nullptr;
    QLineEdit* kullaniciadi = nullptr;
    QLineEdit* sifre = nullptr;
    QLineEdit* mail = nullptr;
    QLineEdit* kargoambar = nullptr;
    QLineEdit* yetkili = nullptr;
    QPushButton* Button2 = nullptr; // "Gönder"
    QPushButton* Button1 = nullptr; // "Kapat"

    // The request's title: "B2B Yeni Kullanıcı İstek" or "Şifre Değiştirme İsteği".
    QString requestTitle() const;
    void Button2Click();
    void Button1Click();

private:
    Tkullanicikayit(QWidget* owner, ServerConnection& c, const TSonucBilgisi& b);
    void loadCustomerDetails();
};

} // namespace velun
