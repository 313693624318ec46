// The SQL history: the statements that ran without error in this run of the program, newest
// first, from which the user recalls one (possibly edited) into the editor. Memory only.
#pragma once
#include "shell/base/AnyModal.h"
#include "shell/base/DeferredWidget.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QSplitter;
class IEditorFrame;

class TdlgHistory : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgHistory(QWidget *parent = nullptr);

    static constexpr int MaxEntries = 1001;

    // Puts the statement on top; a repetition of the newest one is skipped, and a statement
    // that carries a password is never kept.
    void AddSql(const QString &ASQL);
    // Shows the list; OK puts the editor's (edited) text into ASql, any other close raises
    // the silent abort and leaves ASql as it was.
    void ShowIt(QStringList &ASql);
    // The rows, newest first (a fresh list holds one empty row).
    QStringList Entries() const;

    // Made when the dialog first shows or one of them is first used; the statements are kept
    // apart until then.
    TDeferredWidget<QListWidget, TdlgHistory> grdSql{this};
    TDeferredWidget<QSplitter, TdlgHistory> Splitter{this};
    IEditorFrame *fraEditor = nullptr; // made when the dialog first shows a statement

    void EnsureWidgets();
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ShowSelectedRow();
    IEditorFrame *Editor();
    QWidget *FEditorPane = nullptr;
    QStringList FEntries{QString()}; // newest first; a fresh list holds one empty row
};

extern TdlgHistory *dlgHistory;
// Creates dlgHistory when it does not exist yet.
void EnsureHistoryDialog();
void FreeHistoryDialog();
