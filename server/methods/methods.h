#pragma once
// Registration of the server methods this server offers. Every catalogue method without a
// handler answers ENotImplemented.

namespace velun::appserver {

class Dispatcher;

void registerLoginMethods(Dispatcher& dispatcher); // BuyukGetir, MobilCariBilgisiGetir, MailGonserCari, MailGonserCariNormal
void registerBasketMethods(Dispatcher& dispatcher); // SepetEkle ... SepetSecimGuncelle, TeslimVer, KargoVer, KargolarVer, SiparisKaydet
void registerCatalogueMethods(Dispatcher& dispatcher); // VelunStokAra, ResimVer5, YenilerVer, KampanyaliVer, CariVadeGunGecmismiBul
void registerOrderMethods(
    Dispatcher& dispatcher); // OncekiSiparisler2, SiparisAyrintisi, SiparisAytintisiDip, TumSiparislerVer,
                             // BakiyelerVer, BakiyeDuzenle, BakiyeDegistir, BakiyeFiyatDegistir
void registerReportMethods(Dispatcher& dispatcher);    // RaporGetir
void registerSelectionMethods(Dispatcher& dispatcher); // CariAra, CariSepetVer, SepetSayisi, TusSonuclariVer
void registerStatementMethods(Dispatcher& dispatcher); // CariEkstreVer, FaturaGetir, FaturaAltGetir,
                                                       // Tahsilat, SanalposSiranoVer, SAnalPosPdfVer
void registerNoticeMethods(Dispatcher& dispatcher);    // KayanYaziGetir, AcilisEkranlarVer, AcilisReklamAdet,
                                                    // AcilisREklamVer, BannerResimVer, KurlariAl, BalonGetir
void registerDocumentMethods(Dispatcher& dispatcher); // DosyaListesi, BelgeIndir
void registerAllMethods(Dispatcher& dispatcher);

} // namespace velun::appserver
