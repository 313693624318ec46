#include "editor/MemoEdit.h"

#include "editor/Editor.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "shell/base/Utils.h"

#include <QStringDecoder>
#include <QVBoxLayout>

TdlgMemoEdit *dlgMemoEdit = nullptr;

void CreateMemoEditDialog()
{
    if (!dlgMemoEdit)
        dlgMemoEdit = new TdlgMemoEdit();
}

void FreeMemoEditDialog()
{
    delete std::exchange(dlgMemoEdit, nullptr);
}

TdlgMemoEdit::TdlgMemoEdit(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgMemoEdit"));
    setWindowTitle(QStringLiteral("Text Editor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(810, 509 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    fraEditor = new TfraEditor(ClientArea());
    fraEditor->setObjectName(QStringLiteral("fraEditor"));
    QFont f = fraEditor->SyntaxMemo->font();
    f.setPixelSize(14);
    fraEditor->SyntaxMemo->setFont(f);
    lay->addWidget(fraEditor);
}

QString TdlgMemoEdit::SyntaxForText(const QString &AText, bool AEnforceXmlSyntax)
{
    if (AEnforceXmlSyntax)
        return QStringLiteral("XML");
    if (AText.isEmpty())
        return QStringLiteral("TXT");
    return AText.startsWith(QLatin1String("<?xml ")) ? QStringLiteral("XML") : QStringLiteral("TXT");
}

void TdlgMemoEdit::ShowToBlobField(oda::TOraField *AField, bool AEnforceXmlSyntax)
{
    ShowToField(AField, false, AEnforceXmlSyntax);
}

void TdlgMemoEdit::ShowToXMLField(oda::TOraField *AField)
{
    ShowToField(AField, true, true);
}

void TdlgMemoEdit::ShowToField(oda::TOraField *AField, bool AXmlField, bool AEnforceXmlSyntax)
{
    oda::TOraDataSet *ds = AField->DataSet();
    const bool canModify = ds->CanModify();
    bool startedEdit = false;
    // The edit this dialog started goes again on every way out but a written change.
    auto cancelOwnEdit = [&] {
        if (startedEdit && ds->State() == oda::TDataSetState::Edit)
            ds->Cancel();
        startedEdit = false;
    };
    if (canModify && ds->State() != oda::TDataSetState::Edit && ds->State() != oda::TDataSetState::Insert) {
        ds->Edit();
        startedEdit = true;
    }
    QString original;
    bool binary = false;
    try {
        if (AXmlField) {
            if (AField->DataType() != oda::TFieldType::Xml)
                throw EErrorMessage(QStringLiteral("Field ") + AField->FieldName() +
                                    QStringLiteral(" is not a XML field"));
        } else if (!AField->IsBlobClass()) {
            throw EErrorMessage(QStringLiteral("Field ") + AField->FieldName() +
                                QStringLiteral(" is not a blob field"));
        }
        binary =
            AField->DataType() == oda::TFieldType::OraBlob || AField->DataType() == oda::TFieldType::Blob;
        bool textual = true;
        if (binary) {
            // Bytes that are no text cannot come back through the editor unchanged.
            const QByteArray bytes = AField->AsBytes();
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            original = utf8(bytes);
            textual = !utf8.hasError() && !bytes.contains('\0');
            if (!textual)
                original = QStringLiteral("(binary data of %1 bytes, not shown as text)").arg(bytes.size());
        } else {
            original = AField->AsString();
        }
        fraEditor->SetReadOnly(false);
        fraEditor->SetText(original, QString(), SyntaxForText(original, AEnforceXmlSyntax));
        fraEditor->SetModified(false);
        fraEditor->SetReadOnly(AField->ReadOnly() || !canModify || !textual);
    } catch (...) {
        cancelOwnEdit();
        throw;
    }

    if (ExecDialog(*this) != mrOk) {
        cancelOwnEdit();
        Abort();
    }
    const QString text = fraEditor->Text();
    if (fraEditor->ReadOnly() || text == original) {
        cancelOwnEdit();
        return;
    }
    try {
        if (binary)
            AField->SetAsBytes(text.toUtf8());
        else
            AField->SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    } catch (...) {
        cancelOwnEdit();
        throw;
    }
}
