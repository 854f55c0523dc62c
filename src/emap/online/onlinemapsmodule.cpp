#include "onlinemapsmodule.h"

#include "ydeditwebemapwidget.h"
#include "ydemap.h"

#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QPointer>
#include <QWebEngineView>

namespace {

// The create-map dialog's live map: the first provider's page with the
// dialog's channel object as "context".
class SearchMap : public QWebEngineView, public yd::onlinemaps::SearchView {
    Q_OBJECT
public:
    SearchMap(QWidget *parent, QObject *context) : QWebEngineView(parent), m_context(context)
    {
        m_channel = new QWebChannel(this);
        m_channel->registerObject(QStringLiteral("context"), context);
        page()->setWebChannel(m_channel);
        page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        // The resources come with the views' library.
        YdEditWebEmapWidget::registerPages();
        load(QUrl(yd::onlinemaps::pageUrl(YdEmap::OnlineMapFirst)));
    }
    ~SearchMap() override
    {
        if (m_context)
            m_channel->deregisterObject(m_context);
    }

    QWidget *widget() override { return this; }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        if (done)
            page()->runJavaScript(script, [done = std::move(done)](const QVariant &v) { done(v); });
        else
            page()->runJavaScript(script);
    }

private:
    QWebChannel *m_channel = nullptr;
    // The dialog's, which may go first.
    QPointer<QObject> m_context;
};

class OnlineMaps : public yd::onlinemaps::Maps {
public:
    yd::onlinemaps::View *makeView(int kind, QWidget *parent, bool editable, YdEMapsModel *maps,
                                   ydTreeModel *tree) override
    {
        return new YdEditWebEmapWidget(kind, parent, editable, maps, tree);
    }
    yd::onlinemaps::SearchView *makeSearchView(QWidget *parent, QObject *context) override
    {
        return new SearchMap(parent, context);
    }
};

} // namespace

namespace yd::onlinemaps {
Maps *builtInMaps()
{
    static OnlineMaps maps;
    return &maps;
}
} // namespace yd::onlinemaps

#include "onlinemapsmodule.moc"

// The module's entry, looked up by name when a map page opens it.
extern "C" Q_DECL_EXPORT yd::onlinemaps::Maps *zezOnlineMaps()
{
    return yd::onlinemaps::builtInMaps();
}
