// The dialog that asks for the values of a statement's bind variables ("query parameters") and
// substitution macros ("lexical parameters") before it runs. Values typed once are offered
// again for the same upper-cased name until the program ends.
#pragma once
#include "shell/base/AnyModal.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

class QTableView;
class QStandardItemModel;
class TParamsDelegate;

namespace oda {
class TOraParams;
class TMacros;
class TOraQuery;
class TOraSQL;
class TOraSession;
} // namespace oda

class TdlgQueryParams : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgQueryParams(QWidget *parent = nullptr);
    ~TdlgQueryParams() override;

    // Asks for the statement's bind variables and assigns them; nothing when it has none.
    // Cancel raises the silent abort; a value that does not convert raises and is remembered.
    void QueryParams(oda::TOraQuery &ADataset);
    void QueryParams(oda::TOraSQL &ADataset);
    // The same for its substitution macros (the text is taken as typed).
    void QueryMacros(oda::TOraQuery &ADataset);
    void QueryMacros(oda::TOraSQL &ADataset);
    // The core of both: the list and the session it runs on (null: no national column).
    void QueryParams(oda::TOraParams &AParams, const oda::TOraSession *ASession);
    void QueryMacros(oda::TMacros &AMacros);

    // The value of a typed text: an empty text is null; "Date", "DateTime", "Integer" (32 bit)
    // and "Float" are read with the locale's settings, anything else is the text as it stands.
    // Raises EErrorMessage when the text is not of the type.
    static QVariant ConvertValue(const QString &AType, const QString &AText, const QLocale &ALocale);
    static QStringList DataTypes();

    // Column positions of the grid.
    enum { colCaption = 0, colValue = 1, colType = 2, colNational = 3 };

    QTableView *cxGrid = nullptr;
    QStandardItemModel *vtParams = nullptr;

    // Remembered per upper-cased name for the life of the dialog.
    QHash<QString, QString> FParamValueList, FParamTypeList, FMacroList;

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the dialog modally; false unless OK.
    bool Execute();
    void CommitPendingEdit();
    void AppendRow(const QString &AName, const QString &AType, const QString &AValue, bool ANational);

    TParamsDelegate *FDelegate = nullptr;
};

extern TdlgQueryParams *dlgQueryParams;
// Creates dlgQueryParams when it does not exist yet.
void CreateQueryParamsDialog();
// Frees it at the end of the program.
void FreeQueryParamsDialog();
