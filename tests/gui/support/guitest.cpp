/*
 * Stands in for the program's message-box and process-end hooks while a recorder object lives,
 * restoring the hook it replaced when the object is destroyed, and drives modal windows from
 * timers that keep firing inside a blocked exec(). Both recorders read and write their lists under
 * a mutex, so the hook and the test's polling can touch them from different threads. One
 * application-wide watcher serves onNextModal handlers strictly in registration order. Each
 * handler ignores the modals already open when it registered and the window its predecessor took,
 * so it only ever gets a window that is new to it.
 */
#include "tests/gui/support/guitest.h"

#include "platform/processend.h"
#include "tests/support/testserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <deque>

namespace velun::test {

MessageDialogRecorder::MessageDialogRecorder()
{
    // The lambda captures this, so the hook is only valid until the destructor puts m_previous
    // back.
    m_previous = setMessageDialogHook([this](const MessageDialogRequest& r) { return answer(r); });
}

MessageDialogRecorder::~MessageDialogRecorder()
{
    setMessageDialogHook(m_previous);
}

// Every request is recorded first, even when it is shown for real. With Yes then No queued, the
// first request gets Yes, the second gets No, and a third gets its own default button.
std::optional<TMsgDlgBtn> MessageDialogRecorder::answer(const MessageDialogRequest& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.push_back(request);
    if (m_showReal)
        return std::nullopt;
    if (m_answers.isEmpty())
        return request.defaultButton;
    const TMsgDlgBtn next = m_answers.takeFirst();
    // An answer that is not among the request's buttons is still returned; it is only warned
    // about.
    if (!request.buttons.contains(next))
        qWarning("MessageDialogRecorder: answer %d is not a button of \"%s\"", static_cast<int>(next),
                 qPrintable(request.text));
    return next;
}

void MessageDialogRecorder::answerNext(TMsgDlgBtn answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(answer);
}

QList<MessageDialogRequest> MessageDialogRecorder::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

qsizetype MessageDialogRecorder::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.size();
}

MessageDialogRequest MessageDialogRecorder::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? MessageDialogRequest{} : m_requests.back();
}

QStringList MessageDialogRecorder::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList texts;
    for (const MessageDialogRequest& r : m_requests)
        texts.push_back(r.text);
    return texts;
}

void MessageDialogRecorder::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    // Queued answers are dropped too, so none of them carries over to a later dialog.
    m_answers.clear();
}

bool MessageDialogRecorder::waitForCount(qsizetype n, int timeoutMs) const
{
    // qWaitFor processes events while polling, so dialogs raised from timers or queued events
    // still reach the hook.
    return QTest::qWaitFor([&] { return count() >= n; }, timeoutMs);
}

EndProcessRecorder::EndProcessRecorder()
{
    // The hook only records the code and returns.
    m_previous = platform::setEndProcessHook([this](int code) {
        QMutexLocker lock(&m_mutex);
        m_codes.push_back(code);
    });
}

EndProcessRecorder::~EndProcessRecorder()
{
    platform::setEndProcessHook(m_previous);
}

bool EndProcessRecorder::ended() const
{
    QMutexLocker lock(&m_mutex);
    return !m_codes.isEmpty();
}

QList<int> EndProcessRecorder::codes() const
{
    QMutexLocker lock(&m_mutex);
    return m_codes;
}

bool EndProcessRecorder::waitForEnd(int timeoutMs) const
{
    return QTest::qWaitFor([&] { return ended(); }, timeoutMs);
}

namespace {

// QPointer entries become null when their widget is deleted, so a snapshot never holds a dangling
// pointer.
QList<QPointer<QWidget>> openModals()
{
    QList<QPointer<QWidget>> modals;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal())
            modals.push_back(w);
    }
    return modals;
}

// Polls for modal windows from the event loop, which also runs inside every exec().
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(QObject* parent) : QObject(parent)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::tick);
    }

    void add(std::function<void(QWidget*)> fn, int timeoutMs)
    {
        // The modals open at registration become the handler's ignore list, and the deadline
        // starts counting now.
        m_handlers.push_back({std::move(fn), QDeadlineTimer(timeoutMs), openModals()});
        m_timer.start();
    }

    int pending() const { return static_cast<int>(m_handlers.size()); }
    void dropAll()
    {
        m_handlers.clear();
        m_timer.stop();
    }

private:
    struct Handler
    {
        std::function<void(QWidget*)> fn;
        QDeadlineTimer deadline;
        QList<QPointer<QWidget>> ignore; // open before the handler asked, or handled by the one before
    };

    // Only the head handler is tried on each tick, so at most one handler fires per 10 ms tick, in
    // call order.
    void tick()
    {
        if (m_handlers.empty()) {
            m_timer.stop();
            return;
        }
        Handler& head = m_handlers.front();
        QWidget* modal = QApplication::activeModalWidget();
        // Only the topmost modal (activeModalWidget) is considered, not every open modal.
        if (modal && modal->isVisible() && !head.ignore.contains(modal)) {
            // The handler is taken off the queue before fn runs, because fn may open a window
            // whose exec() runs further ticks. Example: with handlers A and B queued, window W1
            // goes to A and is added to B's ignore list, so B waits for a new window W2 even while
            // W1 stays active.
            std::function<void(QWidget*)> fn = std::move(head.fn);
            m_handlers.pop_front();
            if (!m_handlers.empty())
                m_handlers.front().ignore.push_back(modal);
            fn(modal);
            return;
        }
        // The deadline is only checked on ticks where no window matched.
        if (head.deadline.hasExpired()) {
            qWarning("onNextModal: no modal window came; the handler is dropped");
            m_handlers.pop_front();
        }
    }

    QTimer m_timer;
    std::deque<Handler> m_handlers;
};

ModalWatcher* watcher()
{
    // The watcher is created on first use with the application as its parent, and is created again
    // if it has been destroyed.
    static QPointer<ModalWatcher> instance;
    if (!instance)
        instance = new ModalWatcher(QCoreApplication::instance());
    return instance;
}

QString withoutMnemonic(QString text)
{
    // Every '&' is removed, so a button showing "&Save" matches "Save".
    return text.remove(QLatin1Char('&'));
}

} // namespace

void onNextModal(std::function<void(QWidget*)> fn, int timeoutMs)
{
    watcher()->add(std::move(fn), timeoutMs);
}

int pendingModalHandlers()
{
    return watcher()->pending();
}

void dropAllModalHandlers()
{
    watcher()->dropAll();
}

ModalWindowSpy::ModalWindowSpy(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> fn)
    : m_wanted(std::move(wanted)), m_fn(std::move(fn)), m_timer(std::make_unique<QTimer>())
{
    // The timer is owned through m_timer, so destroying the spy also deletes the timer and stops
    // these callbacks.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || m_seen.contains(window) || !m_wanted(window))
            return;
        m_seen << window; // before fn, which may wait for the window in an event loop of its own
        m_fn(window);
    });
    m_timer->start(20);
}

ModalWindowSpy::~ModalWindowSpy() = default;

QAbstractButton* findButton(QWidget* root, const QString& text)
{
    if (!root)
        return nullptr;
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    // root itself is checked first when it is a button.
    if (auto* self = qobject_cast<QAbstractButton*>(root))
        buttons.prepend(self);
    for (QAbstractButton* b : std::as_const(buttons)) {
        // The first visible button with a matching text wins; hidden buttons are skipped.
        if (b->isVisible() && withoutMnemonic(b->text()) == text)
            return b;
    }
    return nullptr;
}

bool clickButton(QWidget* root, const QString& text)
{
    QAbstractButton* b = findButton(root, text);
    if (!b)
        return false;
    // click() does nothing on a disabled button, but true is still returned.
    b->click();
    return true;
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    // The path is returned even when the save fails.
    const QString path = QDir(artifactsDir()).filePath(name + QStringLiteral(".png"));
    QCoreApplication::processEvents(); // children added to shown layouts appear on the next pass
    if (!widget->grab().save(path))
        qWarning("saveScreenshot: could not write %s", qPrintable(path));
    return path;
}

} // namespace velun::test
