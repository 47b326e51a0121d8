#pragma once
// What the main window offers the features that plug into it. A feature gets this, never the main
// window: the main connection and the login record, the tab pages, busy animations and datasets by
// the names the window gives them, show and hide hooks of the tabs, the search bar, the customer
// type, start-up steps, and commands by which one feature opens another's windows by name.

#include "app/core/customertype.h"
#include "protocol/baglantiu.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace velun {

class BusyIndicator;
class FeatureHost;
class MemDataset;
class ServerConnection;

// What a worker of a start-up task works with: copies taken on the user-interface thread when the
// task started, so the worker never reads the window's own record or connection.
struct StartupTaskContext
{
    QPointer<FeatureHost> host;                   // null once the window is gone
    std::shared_ptr<ServerConnection> connection; // a clone of bagc for this worker; steps clone it again
    TSonucBilgisi bilgi;                          // sbilgi as it was when the task started
};

class FeatureHost : public QObject
{
    Q_OBJECT
public:
    FeatureHost(QWidget* window, ServerConnection& bagc, TSonucBilgisi& sbilgi, QTabWidget* pages,
                QLineEdit* searchBox);

    // The main window: owner of the features' dialogs.
    QWidget* window() const { return m_window; }
    ServerConnection& bagc;
    TSonucBilgisi& sbilgi;
    QTabWidget* pages() const { return m_pages; }
    // The search box of the search bar (araedit).
    QLineEdit* searchBox() const { return m_searchBox; }

    // Named parts of the window, registered by the window ("sstoklistesi", "stok", "gifstokara").
    void addPage(const QString& name, QWidget* page);
    QWidget* page(QStringView name) const;
    void addDataset(const QString& name, MemDataset* dataset);
    MemDataset& dataset(QStringView name) const; // a dataset the window does not have is a programming error
    void addBusyIndicator(const QString& name, BusyIndicator* indicator);
    BusyIndicator* busyIndicator(QStringView name) const;
    // The caption of a tab page (the counted captions "12=Sepet").
    void setTabCaption(QWidget* page, const QString& caption);

    // Run when a tab becomes the shown one, and when it stops being it.
    using TabHook = std::function<void()>;
    void setShowHook(QWidget* page, TabHook hook);
    void setHideHook(QWidget* page, TabHook hook);
    TabHook showHook(QWidget* page) const { return m_showHooks.value(page); }
    TabHook hideHook(QWidget* page) const { return m_hideHooks.value(page); }

    // The user type's effects; applyCustomerType() tells every feature.
    const CustomerTypeRules& customerTypeRules() const { return m_customerTypeRules; }
    void applyCustomerType(const CustomerTypeRules& rules);

    // Commands one feature offers and another runs by name: a window of another feature opened by
    // its class name ("Tseccari"), or an operation ("sepet.yenile"). The answer is the command's own.
    using Command = std::function<QVariant(const QVariantList& args)>;
    void addCommand(const QString& name, Command command);
    bool hasCommand(const QString& name) const { return m_commands.contains(name); }
    // An invalid QVariant when no feature offers the command.
    QVariant run(const QString& name, const QVariantList& args = {}) const;

    // Start-up steps by name; the window runs them in the order it lists them, skipping absent ones.
    using StartupStep = std::function<void(StartupTaskContext& context)>;
    void addStartupStep(const QString& name, StartupStep step);
    StartupStep startupStep(const QString& name) const { return m_startupSteps.value(name); }

    // A feature object by its type (features are children of the host).
    template <class T>
    T* feature() const
    {
        return findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    }

signals:
    void customerTypeApplied(const velun::CustomerTypeRules& rules);
    void searchRequested();  // Enter in the search box, or "Ara"
    void stockListCleared(); // "Temizle": the stock grid drops its filter
    void startupCompleted(); // the second start-up task has finished

private:
    QWidget* m_window;
    QTabWidget* m_pages;
    QLineEdit* m_searchBox;
    QHash<QString, QWidget*> m_pagesByName;
    QHash<QString, MemDataset*> m_datasets;
    QHash<QString, BusyIndicator*> m_busyIndicators;
    QHash<QWidget*, TabHook> m_showHooks;
    QHash<QWidget*, TabHook> m_hideHooks;
    QHash<QString, Command> m_commands;
    QHash<QString, StartupStep> m_startupSteps;
    CustomerTypeRules m_customerTypeRules;
};

} // namespace velun
