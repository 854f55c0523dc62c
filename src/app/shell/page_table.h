#pragma once
// The main window's page table: for each page index its object name, tab
// picture, title text, the user right it needs, and how the page is made.
// Pages of subsystems that are not in this build open as a plain page that
// says so in one line; a subsystem that joins registers its page's maker.

#include <QString>
#include <QWidget>

#include <functional>

namespace yd::shell {

constexpr int kPageCount = 23;

enum class PageRight {
    None,           // any logged-in user
    Administrator,  // an account that is not a normal user
    Account,        // any logged-in account: the account page itself limits a normal user
                    // to changing their own password
    Logs,
    Devices,
    AlarmConfig,
    Emaps,
    AiSearch,
    Attendance,
    AiConfig,
    DataAnalysis,
    AiScene,
    Topology,
};

struct PageInfo {
    int index = -1;
    QString objectName;   // the page's object name; also how it is found
    QString tabIcon;      // skin picture of the tab (empty: no tab)
    int titleText = -1;   // UI text of the tab title
    PageRight right = PageRight::None;
};

// The row of `index`; null for an index outside the table.
const PageInfo *pageInfo(int index);
// The index of a page by object name; -1 when none.
int pageIndexOf(const QString &objectName);

// True when the current user (the login context's) may open the page.
bool currentUserMayOpen(int index);

using PageMaker = std::function<QWidget *(QWidget *parent)>;
// Registers the maker of a page; replaces an earlier one.
void registerPageMaker(int index, PageMaker maker);
// True when a subsystem registered the page's maker.
bool pageIsBuilt(int index);
// Makes the page with `parent` and gives it its object name: the registered
// page, else a plain page saying that this build does not have it.
QWidget *makePage(int index, QWidget *parent);

} // namespace yd::shell

// The plain page of a page this build does not have: one line of text.
class Widget_UnbuiltPage : public QWidget {
    Q_OBJECT
public:
    Widget_UnbuiltPage(const QString &title, QWidget *parent = nullptr);
    QString text() const;

private:
    class QLabel *m_label;
};
