#pragma once
// The pop-up panel of layout buttons: a click emits the index of a layout of
// the layout table; the owning page applies it.

#include <QFrame>
#include <QMap>
#include <QPointer>

class QBoxLayout;
class QHBoxLayout;
class QSpacerItem;
class QToolButton;

class YdVideoScreenLayoutMenu : public QFrame {
    Q_OBJECT
public:
    // `largeButtons`: the build shows the 80- and 100-window buttons.
    explicit YdVideoScreenLayoutMenu(QWidget *parent = nullptr, bool largeButtons = false);

    void setMaxWindowNum(int limit);
    void refreshCustomLayouts();
    void hideCustomButtons();
    // The button of a form name ("m_pBtn16", "m_pbtnCustom1", "m_pBtnEdit").
    QToolButton *button(const QString &formName) const { return m_byName.value(formName); }
    int visibleLayoutButtons() const;
    // The limit actually applied for a requested one.
    static int roundedLimit(int limit);

    // The window the custom layout editor's dialog belongs to.
    void setEditorParent(QWidget *parent) { m_editorParent = parent; }

public slots:
    // The custom layout round trip: the editor runs modally; whatever ends
    // it, the canvas's layout is committed, the layout file written and the
    // wall's layouts take the editor's registry.
    void CustomEdit();

signals:
    void currentIndexChanged(int index);
    // The editor closed and the custom layouts may have changed.
    void customLayoutsEdited();

private:
    QToolButton *addButton(QHBoxLayout *row, const QString &formName, const QString &text, const QString &icon);
    QMap<QToolButton *, int> m_windowCountOfButton;
    QMap<QToolButton *, int> m_customLayoutOfButton;
    QMap<QString, QToolButton *> m_byName;
    QList<QHBoxLayout *> m_rows;
    QList<QSpacerItem *> m_spacers;
    QList<QToolButton *> m_custom;
    QPointer<QWidget> m_editorParent;
};
