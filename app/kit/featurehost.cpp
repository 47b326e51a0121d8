/*
 * Implements the registry the main window fills and features query. Pages, datasets, busy
 * indicators, commands and start-up steps are each kept in a hash by name, and tab hooks by page
 * pointer. Registering under a key already used replaces the earlier entry. Lookups of an absent
 * key give a null pointer or an empty function, except dataset(), which throws std::logic_error.
 * The host is a QObject child of the window, so it lives no longer than the window.
 */
#include "app/kit/featurehost.h"

#include <QTabWidget>

#include <stdexcept>

namespace velun {

FeatureHost::FeatureHost(QWidget* window, ServerConnection& connection, TSonucBilgisi& record, QTabWidget* pages,
                         QLineEdit* searchBox)
    : QObject(window), bagc(connection), sbilgi(record), m_window(window), m_pages(pages), m_searchBox(searchBox)
{
    setObjectName(QStringLiteral("featureHost"));
}

void FeatureHost::addPage(const QString& name, QWidget* page)
{
    m_pagesByName.insert(name, page);
}

QWidget* FeatureHost::page(QStringView name) const
{
    return m_pagesByName.value(name.toString());
}

void FeatureHost::addDataset(const QString& name, MemDataset* dataset)
{
    m_datasets.insert(name, dataset);
}

MemDataset& FeatureHost::dataset(QStringView name) const
{
    MemDataset* d = m_datasets.value(name.toString());
    if (!d)
        throw std::logic_error("the main window has no dataset of that name");
    return *d;
}

void FeatureHost::addBusyIndicator(const QString& name, BusyIndicator* indicator)
{
    m_busyIndicators.insert(name, indicator);
}

BusyIndicator* FeatureHost::busyIndicator(QStringView name) const
{
    return m_busyIndicators.value(name.toString());
}

void FeatureHost::setTabCaption(QWidget* page, const QString& caption)
{
    // indexOf gives -1 for a widget that is not a tab of m_pages, so a caption for such a page is
    // dropped without effect.
    const int index = m_pages->indexOf(page);
    if (index >= 0)
        m_pages->setTabText(index, caption);
}

void FeatureHost::setShowHook(QWidget* page, TabHook hook)
{
    m_showHooks.insert(page, std::move(hook));
}

void FeatureHost::setHideHook(QWidget* page, TabHook hook)
{
    m_hideHooks.insert(page, std::move(hook));
}

void FeatureHost::applyCustomerType(const CustomerTypeRules& rules)
{
    // Stored before the signal, so slots that read customerTypeRules() already see the new rules.
    m_customerTypeRules = rules;
    emit customerTypeApplied(rules);
}

void FeatureHost::addCommand(const QString& name, Command command)
{
    m_commands.insert(name, std::move(command));
}

QVariant FeatureHost::run(const QString& name, const QVariantList& args) const
{
    // An unknown name yields an empty std::function, which tests false, so run returns an invalid
    // QVariant instead of calling it.
    const Command command = m_commands.value(name);
    return command ? command(args) : QVariant();
}

void FeatureHost::addStartupStep(const QString& name, StartupStep step)
{
    m_startupSteps.insert(name, std::move(step));
}

} // namespace velun
