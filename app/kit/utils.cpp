/*
 * Implements the shared window helpers. ShowMessageDialog builds a MessageDialogRequest with a
 * caption, buttons in table order, their captions and a default that is shown. It offers the
 * request to the installed hook; with no answer it plays the kind's sound and shows a modal box
 * centred on the screen. A call from a worker thread is rerun on the user-interface thread. The
 * standard warning and error boxes take the same path with one OK button, no sound and the
 * platform font. Sounds and program starts also consult replaceable hooks; the rest encodes URLs,
 * looks up the browser and creates the data folder.
 */
#include "app/kit/utils.h"

#include "client/backgroundtask.h"
#include "platform/hook.h"
#ifdef Q_OS_WIN
#include "platform/identity.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace velun {
namespace {

// Each set function below exchanges its hook and returns the one it replaced, so a caller can put
// it back; an empty hook counts as none installed.
platform::Hook<MessageDialogHook> g_dialogHook;
platform::Hook<SystemSoundHook> g_soundHook;
platform::Hook<ProgramStartHook> g_programStartHook;

// Point size used only by ShowMessageDialog boxes; the standard boxes pass plain and keep the
// platform font.
constexpr int kMessageFontPointSize = 15;

// The order in which buttons stand in a box, whatever order the caller named them in.
constexpr std::array kTableOrder{TMsgDlgBtn::mbYes,      TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,
                                 TMsgDlgBtn::mbCancel,   TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                 TMsgDlgBtn::mbIgnore,   TMsgDlgBtn::mbAll,   TMsgDlgBtn::mbNoToAll,
                                 TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp,  TMsgDlgBtn::mbClose};

// Also false before any QCoreApplication exists; the dialog functions test the instance
// separately, so without one they run directly on the calling thread.
bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

// mtCustom has no fixed caption and takes the application's display name, as the standard boxes
// do.
QString captionFor(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Uyarı");
    case TMsgDlgType::mtError:
        return QStringLiteral("Hata");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Bilgi");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Soru");
    case TMsgDlgType::mtCustom:
        break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon iconFor(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// mtCustom plays nothing: ShowMessageDialog calls PlaySystemSound only when this returns a sound.
std::optional<SystemSound> soundFor(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return SystemSound::Exclamation;
    case TMsgDlgType::mtError:
        return SystemSound::Hand;
    case TMsgDlgType::mtInformation:
        return SystemSound::Asterisk;
    case TMsgDlgType::mtConfirmation:
        return SystemSound::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return std::nullopt;
}

// Sound theme names handed to the player after -i; the empty fallback is reached only by a value
// outside the enum.
QString soundThemeName(SystemSound sound)
{
    switch (sound) {
    case SystemSound::Exclamation:
        return QStringLiteral("dialog-warning");
    case SystemSound::Hand:
        return QStringLiteral("dialog-error");
    case SystemSound::Asterisk:
        return QStringLiteral("dialog-information");
    case SystemSound::Question:
        return QStringLiteral("dialog-question");
    }
    return {};
}

// Each button once, in table order; a box without buttons could never be closed, so it gets OK.
TMsgDlgButtons inTableOrder(const TMsgDlgButtons& buttons)
{
    TMsgDlgButtons ordered;
    // Each table entry is tested once, so duplicates vanish: {mbCancel, mbYes, mbYes} gives
    // {mbYes, mbCancel}.
    for (TMsgDlgBtn b : kTableOrder) {
        if (buttons.contains(b))
            ordered.push_back(b);
    }
    if (ordered.isEmpty())
        ordered.push_back(TMsgDlgBtn::mbOK);
    return ordered;
}

// Escape answers Cancel, else No, else OK, else Close; a box with none of them ignores it.
std::optional<TMsgDlgBtn> escapeButtonOf(const TMsgDlgButtons& buttons)
{
    // Example: {mbYes, mbNo} gives mbNo; {mbYes, mbRetry} gives nullopt, and showBox then sets no
    // escape button.
    for (TMsgDlgBtn b : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbClose}) {
        if (buttons.contains(b))
            return b;
    }
    return std::nullopt;
}

// nullopt both when no hook is installed and when the hook declines, so the real box is shown in
// either case.
std::optional<TMsgDlgBtn> askHook(const MessageDialogRequest& request)
{
    const MessageDialogHook hook = g_dialogHook.get();
    if (!hook)
        return std::nullopt;
    return hook(request);
}

// A widget not yet on a screen falls back to the primary one; with no screen at all the position
// is left alone.
void centreOnScreen(QWidget* w)
{
    const QScreen* screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: an area at 0,0 of 1920×1080 has centre (959,539), so a 400×200 box moves to
    // (759,439).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

// The box sizes itself when shown; only then can it be centred.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        centreOnScreen(this);
    }
    // Only a box already visible is re-centred here; before showing, showEvent does it.
    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            centreOnScreen(this);
    }
};

// The hook and showBox read this same request, so both see identical buttons, captions and
// default. Example: buttons {mbOK, mbYes} with default mbCancel become {mbYes, mbOK} with default
// mbYes.
MessageDialogRequest requestFor(const QString& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                                TMsgDlgBtn defaultButton)
{
    MessageDialogRequest request;
    request.text = text;
    request.kind = kind;
    request.caption = captionFor(kind);
    request.buttons = inTableOrder(buttons);
    // A default that is not shown would leave no button focused: the first one takes its place.
    request.defaultButton = request.buttons.contains(defaultButton) ? defaultButton : request.buttons.front();
    // buttonCaptions runs parallel to buttons; showBox reads both by the same index.
    for (TMsgDlgBtn b : request.buttons)
        request.buttonCaptions.push_back(MessageButtonCaption(b));
    return request;
}

// plain leaves the font as the platform gives it; ShowMessageDialog passes false to enlarge it.
TMsgDlgBtn showBox(const MessageDialogRequest& request, bool plain)
{
    // Owned by the active window so it stays above it; the pointer tells if that window took it along.
    QPointer<QMessageBox> box = new CentredMessageBox(iconFor(request.kind), request.caption, request.text,
                                                      QMessageBox::NoButton, QApplication::activeWindow());
    if (!plain) {
        QFont font = box->font();
        font.setPointSize(kMessageFontPointSize);
        box->setFont(font);
    }
    // Maps each created button back to its value, since the answer is read from clickedButton
    // after exec.
    QHash<QAbstractButton*, TMsgDlgBtn> answerOf;
    QPushButton* defaultButton = nullptr;
    QList<QPushButton*> others;
    const std::optional<TMsgDlgBtn> escape = escapeButtonOf(request.buttons);
    for (qsizetype i = 0; i < request.buttons.size(); ++i) {
        const TMsgDlgBtn b = request.buttons[i];
        // One role for all keeps the table order; the platform would regroup buttons by role.
        QPushButton* button = box->addButton(request.buttonCaptions.value(i), QMessageBox::ActionRole);
        // Each button is named from its enum value, for example mbOK becomes "mb2".
        button->setObjectName(QStringLiteral("mb%1").arg(static_cast<int>(b)));
        answerOf.insert(button, b);
        if (b == request.defaultButton)
            defaultButton = button;
        else
            others.push_back(button);
        if (escape && b == *escape)
            box->setEscapeButton(button);
    }
    // Tab order starts at the default button and then follows the other buttons in table order,
    // with focus placed on the default.
    if (defaultButton) {
        box->setDefaultButton(defaultButton);
        QWidget* previous = defaultButton;
        for (QPushButton* next : others) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
        defaultButton->setFocus(Qt::TabFocusReason);
    }
    box->exec();
    // With the box gone, the answer is the escape button, or mbCancel when the box has none.
    if (!box)
        return escape.value_or(TMsgDlgBtn::mbCancel);
    // A clickedButton not found in answerOf, such as null, yields the same escape-or-mbCancel
    // answer.
    const TMsgDlgBtn answer = answerOf.value(box->clickedButton(), escape.value_or(TMsgDlgBtn::mbCancel));
    // Deleted here because the parent window owns it and would otherwise keep it until that window
    // is destroyed.
    delete box;
    return answer;
}

} // namespace

// One caption per enum value; a value outside the enum gets empty text.
QString MessageButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes:
        return QStringLiteral("Evet");
    case TMsgDlgBtn::mbNo:
        return QStringLiteral("Hayır");
    case TMsgDlgBtn::mbOK:
        return QStringLiteral("Tamam");
    case TMsgDlgBtn::mbCancel:
        return QStringLiteral("Vazgeç");
    case TMsgDlgBtn::mbAbort:
        return QStringLiteral("İptal");
    case TMsgDlgBtn::mbRetry:
        return QStringLiteral("Tekrar");
    case TMsgDlgBtn::mbIgnore:
        return QStringLiteral("Atla");
    case TMsgDlgBtn::mbAll:
        return QStringLiteral("Tümü");
    case TMsgDlgBtn::mbNoToAll:
        return QStringLiteral("Tümüne Hayır");
    case TMsgDlgBtn::mbYesToAll:
        return QStringLiteral("Tümüne Evet");
    case TMsgDlgBtn::mbHelp:
        return QStringLiteral("Yardım");
    case TMsgDlgBtn::mbClose:
        return QStringLiteral("Kapat");
    }
    return {};
}

TMsgDlgBtn ShowMessageDialog(const QString& text, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                             TMsgDlgBtn defaultButton)
{
    // Windows belong to the user-interface thread; a worker's message is shown there and waited for.
    if (!onUiThread() && QCoreApplication::instance()) {
        // The nested call runs where onUiThread is true and takes the direct path below; its
        // result is copied back into answer.
        TMsgDlgBtn answer = defaultButton;
        RunOnUiThreadAndWait([&] { answer = ShowMessageDialog(text, kind, buttons, defaultButton); });
        return answer;
    }
    const MessageDialogRequest request = requestFor(text, kind, buttons, defaultButton);
    // A hook's answer returns before any sound or box; the hook sees the ordered buttons and the
    // adjusted default.
    if (const std::optional<TMsgDlgBtn> answer = askHook(request))
        return *answer;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows without an application: the text still reaches someone.
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(text));
        // Without a widget application the answer is the adjusted default button.
        return request.defaultButton;
    }
    // The sound starts before the box is shown.
    if (const std::optional<SystemSound> sound = soundFor(kind))
        PlaySystemSound(*sound);
    return showBox(request, false);
}

namespace {

// The path of ShowStandardWarning and ShowStandardError: the same thread hand-over and hook as
// ShowMessageDialog, but a fixed OK button, the application's name as caption, no sound and the
// plain font; standardWarning tells a hook which path the request came from.
void showStandardBox(const QString& text, TMsgDlgType kind)
{
    if (!onUiThread() && QCoreApplication::instance()) {
        RunOnUiThreadAndWait([&] { showStandardBox(text, kind); });
        return;
    }
    MessageDialogRequest request;
    request.text = text;
    request.caption = QGuiApplication::applicationDisplayName();
    request.kind = kind;
    request.buttons = {TMsgDlgBtn::mbOK};
    request.defaultButton = TMsgDlgBtn::mbOK;
    request.buttonCaptions = {MessageButtonCaption(TMsgDlgBtn::mbOK)};
    request.standardWarning = true;
    // Any answer from the hook ends the call; the button it names is not used.
    if (askHook(request))
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    showBox(request, true);
}

} // namespace

void ShowStandardWarning(const QString& text)
{
    showStandardBox(text, TMsgDlgType::mtWarning);
}

void ShowStandardError(const QString& text)
{
    showStandardBox(text, TMsgDlgType::mtError);
}

MessageDialogHook setMessageDialogHook(MessageDialogHook hook)
{
    return g_dialogHook.exchange(std::move(hook));
}

void PlaySystemSound(SystemSound sound)
{
    if (const SystemSoundHook hook = g_soundHook.get())
        return hook(sound);
    // Looked up once per process. The offscreen platform never starts the player, and a failed
    // start falls back to the beep.
    static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!player.isEmpty() && QGuiApplication::platformName() != u"offscreen" &&
        QProcess::startDetached(player, {QStringLiteral("-i"), soundThemeName(sound)}))
        return;
    QApplication::beep();
}

SystemSoundHook setSystemSoundHook(SystemSoundHook hook)
{
    return g_soundHook.exchange(std::move(hook));
}

namespace {

bool isSchemeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters that stand as they are in a path, query or fragment.
bool mayStand(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Besides letters and digits these marks pass unchanged; '?', '#' and '%' are decided by
    // UrlEncode itself.
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/";
    return kAllowed.find(c) != std::string_view::npos;
}

// Where the path begins: after "scheme://" and the authority, or after the authority alone.
qsizetype pathStart(const QString& url)
{
    qsizetype authority = 0;
    const qsizetype schemeEnd = url.indexOf(u"://");
    // The scheme must start with a letter and hold only scheme characters, so a "://" later in a
    // path is not taken for one.
    if (schemeEnd > 0 && url.front().isLetter() &&
        std::all_of(url.cbegin(), url.cbegin() + schemeEnd, isSchemeChar))
        authority = schemeEnd + 3;
    qsizetype i = authority;
    while (i < url.size() && url[i] != u'/' && url[i] != u'?' && url[i] != u'#')
        ++i;
    return i;
}

} // namespace

QString UrlEncode(const QString& url)
{
    // Only the path, query and fragment are encoded; scheme and authority are copied from url
    // unchanged.
    const qsizetype start = pathStart(url);
    // Works on UTF-8 bytes, so a non-ASCII character becomes one %XX escape per byte, for example
    // two escapes for a two-byte letter.
    const QByteArray tail = url.mid(start).toUtf8();
    QByteArray encoded;
    encoded.reserve(tail.size());
    bool inFragment = false;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        if (c == '?') {
            encoded += c; // opens the query, or stands as it is inside the query and fragment
        } else if (c == '#' && !inFragment) {
            inFragment = true;
            encoded += c;
        } else if (c == '%' && i + 2 < tail.size() && isHex(tail[i + 1]) && isHex(tail[i + 2])) {
            encoded += c; // already encoded: encoding twice would change the URL
        } else if (mayStand(c)) {
            encoded += c;
        } else {
            // The byte's upper then lower four bits, each written as one upper-case hex digit.
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    // fromLatin1 is exact here because every byte of encoded is ASCII.
    return url.left(start) + QString::fromLatin1(encoded);
}

QString FindChromePath()
{
    QStringList candidates;
#ifdef Q_OS_WIN
    // Fixed install places, including one under the current user's profile; the first existing
    // file wins.
    candidates = {QStringLiteral("C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe"),
                  QStringLiteral("C:\\Program Files (x86)\\Google\\Application\\chrome.exe"),
                  QStringLiteral("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"),
                  QStringLiteral("C:\\Program Files\\Google\\Chrome\\chrome.exe"),
                  QStringLiteral("C:\\Users\\") + WindowsUserName() +
                      QStringLiteral("\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe")};
#else
    // Names found on the PATH are tried before the fixed places, in this order.
    for (const QString& name : {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"),
                                QStringLiteral("chromium"), QStringLiteral("chromium-browser")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    candidates = {
        QStringLiteral("/usr/bin/google-chrome"),    QStringLiteral("/usr/bin/google-chrome-stable"),
        QStringLiteral("/opt/google/chrome/chrome"), QStringLiteral("/usr/bin/chromium"),
        QStringLiteral("/usr/bin/chromium-browser"), QStringLiteral("/snap/bin/chromium")};
#endif
    for (const QString& path : std::as_const(candidates)) {
        // isFile rejects a folder of the same name.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    if (const ProgramStartHook hook = g_programStartHook.get())
        return hook(program, arguments);
    // true only if the process could be started; it is not waited for.
    return QProcess::startDetached(program, arguments);
}

ProgramStartHook setProgramStartHook(ProgramStartHook hook)
{
    return g_programStartHook.exchange(std::move(hook));
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString DataFolder()
{
#ifdef Q_OS_WIN
    // APPDATA with its backslashes turned into forward slashes.
    const QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    const QString folder = base + QStringLiteral("/VELUN");
    // Created only when missing; an existing folder keeps whatever permissions it already has.
    // mkpath builds the parent chain, mkdir the last level with owner-only permissions.
    if (!QFileInfo::exists(folder)) {
        if (!base.isEmpty())
            QDir().mkpath(base);
        // The settings hold a password in plain text: only the user may read them.
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returned even when creating it failed.
    return folder;
}

// Both buttons are parented to form and the layout is returned for the caller to install; without
// auto-default, Enter in a field presses neither button.
QHBoxLayout* SendCloseBar(QWidget* form, QPushButton*& Button2, QPushButton*& Button1)
{
    Button2 = new QPushButton(QStringLiteral("Gönder"), form);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Kapat"), form);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button1);
    return bar;
}

} // namespace velun
