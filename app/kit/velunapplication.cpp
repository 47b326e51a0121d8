#include "app/kit/velunapplication.h"

#include "app/kit/utils.h"
#include "protocol/errors.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

namespace velun {
namespace {

void showError(const QString& text)
{
    ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

} // namespace

QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, u"qtbase"_qs, u"_"_qs, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

VelunApplication::VelunApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallQtTranslations(*this);
    // ShowMessageDialog itself hands a worker's message to this thread and waits for the answer.
    m_previousReporter = setConnectionFailureReporter([](const QString& message) { showError(message); });
}

VelunApplication::~VelunApplication()
{
    setConnectionFailureReporter(m_previousReporter);
}

QString VelunApplication::unknownErrorText()
{
    return QStringLiteral("Beklenmeyen bir hata oluştu.");
}

bool VelunApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt lets no exception through its event loop; this is the last place one can be caught.
    try {
        return QApplication::notify(receiver, event);
    } catch (const VelunError& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(unknownErrorText());
    }
    return false;
}

} // namespace velun
