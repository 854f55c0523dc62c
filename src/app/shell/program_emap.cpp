#include "program_emap.h"

#include "model_servicelocator.h"
#include "page_table.h"
#include "ydemappage.h"

#include <QWidget>

namespace yd::shell {

namespace {
// "Emap_Config" of the page table.
constexpr int kEmapConfigPage = 13;
} // namespace

void installProgramEmaps()
{
    registerPageMaker(kEmapConfigPage, [](QWidget *parent) -> QWidget * {
        YdEmapPage::Sources sources;
        sources.emapTree = Model_ServiceLocator::emapTreeModel();
        sources.channelTree = Model_ServiceLocator::treeModel();
        sources.devices = Model_ServiceLocator::equipmentModel();
        return new YdEmapPage(parent, sources);
    });
}

void saveEmapPagesOnClose(QWidget *window)
{
    if (!window)
        return;
    for (YdEmapPage *page : window->findChildren<YdEmapPage *>())
        page->saveOnClose();
}

} // namespace yd::shell
