// The "Text Editor" dialog for the text of a BLOB, CLOB or XML field of a data set: OK writes a
// changed text back into the field, Cancel leaves the field and the data set as they were.
#pragma once
#include "shell/base/AnyModal.h"

class TfraEditor;

namespace oda {
class TOraField;
}

class TdlgMemoEdit : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgMemoEdit(QWidget *parent = nullptr);

    // Edits a BLOB-class field (memo included); XML highlighting when AEnforceXmlSyntax or the
    // text opens with "<?xml ". Cancel raises the silent abort.
    void ShowToBlobField(oda::TOraField *AField, bool AEnforceXmlSyntax);
    // The same for an XML field, always with XML highlighting.
    void ShowToXMLField(oda::TOraField *AField);

    // The highlighter for a field's text: "XML" or "TXT".
    static QString SyntaxForText(const QString &AText, bool AEnforceXmlSyntax);

    TfraEditor *fraEditor = nullptr;

private:
    void ShowToField(oda::TOraField *AField, bool AXmlField, bool AEnforceXmlSyntax);
};

extern TdlgMemoEdit *dlgMemoEdit;
void CreateMemoEditDialog();
void FreeMemoEditDialog();
