#pragma once
// Helpers every window uses: the Turkish message dialog, URL and folder helpers, the browser lookup.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace velun {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The value of each button is the index by which a caller names the default button.
enum class TMsgDlgBtn { mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6,
                        mbAll = 7, mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10, mbClose = 11 };
using TMsgDlgButtons = QList<TMsgDlgBtn>;

// Shows a modal message box centred on the screen: caption and sound by kind, Turkish button
// captions, the default button focused. Returns the button pressed.
TMsgDlgBtn ShowMessageDialog(const QString& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                             TMsgDlgBtn defaultButton);

// The platform's plain warning box with one OK button (the login window's input checks).
void ShowStandardWarning(const QString& text);
// The platform's plain error box with one OK button (the update window's failure).
void ShowStandardError(const QString& text);

// What a message box would have shown; tests read it and answer instead of a person.
struct MessageDialogRequest
{
    QString text;
    QString caption;
    TMsgDlgType kind = TMsgDlgType::mtCustom;
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton = TMsgDlgBtn::mbOK;
    QList<QString> buttonCaptions; // in the order shown
    bool standardWarning = false;  // a plain box of the platform (warning or error), not ShowMessageDialog
};
using MessageDialogHook = std::function<std::optional<TMsgDlgBtn>(const MessageDialogRequest&)>;
// Installed hook sees every dialog first; a returned button answers it without showing anything.
MessageDialogHook setMessageDialogHook(MessageDialogHook hook);

QString UrlEncode(const QString& url);
// The browser's program file: on Windows the Chrome installation places; elsewhere Chrome or
// Chromium found on the PATH (google-chrome, google-chrome-stable, chromium, chromium-browser),
// then their usual install places. Empty text when there is none.
QString FindChromePath();

// Starts a program with its arguments, detached, the way the shell's "open" starts a browser.
// Tests install a hook so that no program starts; the hook's answer is returned instead.
bool StartProgram(const QString& program, const QStringList& arguments);
using ProgramStartHook = std::function<bool(const QString& program, const QStringList& arguments)>;
ProgramStartHook setProgramStartHook(ProgramStartHook hook);
QString DocumentsFolder();
// The user's configuration folder + "/VELUN", created when missing.
QString DataFolder();

// The system sounds of the message kinds. PlaySystemSound plays the desktop's sound of that name when
// a player is installed (canberra-gtk-play), otherwise the plain beep.
enum class SystemSound { Exclamation, Hand, Asterisk, Question };
void PlaySystemSound(SystemSound sound);
// Tests see the sounds instead of hearing them; an installed hook replaces playing.
using SystemSoundHook = std::function<void(SystemSound)>;
SystemSoundHook setSystemSoundHook(SystemSoundHook hook);

// The caption a button of the message dialog shows ("Evet", "Hayır", ...).
QString MessageButtonCaption(TMsgDlgBtn button);

// The bottom bar of the forms that send something: "Gönder" (Button2) on the left, "Kapat" (Button1) on
// the right; neither becomes the default button.
QHBoxLayout* SendCloseBar(QWidget* form, QPushButton*& Button2, QPushButton*& Button1);

} // namespace velun
