// The main window base with the bottom result panel "SQL Query Result Set" and the editor
// status panels (modified, encoding, row information).
#pragma once
#include "shell/AnyMain.h"

#include "shell/AnyMdiChild.h"

#include <QDockWidget>

class TfrmAnyEditMain : public TfrmAnyMain
{
    Q_OBJECT
public:
    explicit TfrmAnyEditMain(QWidget *parent = nullptr);
    ~TfrmAnyEditMain() override;

    // The result panel, created on first use; the result frame docks itself into it.
    QDockWidget *DockPanelSqlQuery();
    bool HasDockPanelSqlQuery() const { return FDockPanelSqlQuery != nullptr; }
    virtual void ShowSqlQueryWindow(bool show);
    virtual void RemoveContextBars(bool) {}

    void SetStatusEditorMdified(bool modified);
    void SetStatusEncodingInfo(const QString &encoding);
    void SetStatusRowInfo(const QString &text);
    QString StatusPanelText(int index) const;
    // The keyboard-state panel follows the focused editor: "OVR" while it overwrites, else "INS".
    // Qt tells nothing of Caps Lock and Num Lock, so the panel does not guess them.
    void UpdateKeyboardState();
    static QString KeyboardStateOf(const QWidget *focus);

    TfrmAnyMdiChild *MdiChildDeactivated() const { return FMdiChildDeactivated; }
    void SetMdiChildDeactivated(TfrmAnyMdiChild *child) { FMdiChildDeactivated = child; }

protected:
    void DockPanelSqlQueryClose();
    QList<QLabel *> FPanels; // container, plain, keyboard state, modified, encoding, row info
    int FStatusPanelColEditorModified = 3;
    int FStatusPanelColEncodingInfo = 4;
    int FStatusPanelColRowInfo = 5;

private:
    QPointer<QDockWidget> FDockPanelSqlQuery;
    QPointer<TfrmAnyMdiChild> FMdiChildDeactivated;
};
