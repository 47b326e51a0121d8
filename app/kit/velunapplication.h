#pragma once
// The application object: the default error handler of every event and the connection-failure message.

#include "client/connectwithretry.h"

#include <QApplication>
#include <QLocale>

class QTranslator;

namespace velun {

// Qt's own texts (standard dialogs, buttons, context menus) in the user's language, from the
// translations the system's Qt ships. Returns the installed translator (owned by app), nullptr when
// there are none for that language.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

class VelunApplication : public QApplication
{
    Q_OBJECT
public:
    VelunApplication(int& argc, char** argv);
    ~VelunApplication() override;

    // An error escaping an event handler is shown in an error box; the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The text an error box shows for an error that is not a std::exception.
    static QString unknownErrorText();

private:
    ConnectionFailureReporter m_previousReporter;
};

} // namespace velun
