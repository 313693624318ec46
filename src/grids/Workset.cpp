#include "grids/Workset.h"

#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kForm = QStringLiteral("frmDataContents");
const QString kDefault = QStringLiteral("Workset Default");
const QString kPath = QStringLiteral("Workset Path");
const QString kFiles = QStringLiteral("Workset Files");

QString WithSlash(const QString &AFolder)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

// Settings keys keep the server's text as it is ("host:1521/orcl"); the store escapes "/".
QString ServerKey(const QString &AServer)
{
    return AServer.toUpper();
}
} // namespace

QByteArray WriteWorksetXml(const std::vector<TWorksetTable> &ATables)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("workset"));
    doc.appendChild(root);
    auto textChild = [&doc](QDomElement &parent, const QString &name, const QString &text) {
        QDomElement e = doc.createElement(name);
        e.appendChild(doc.createTextNode(text));
        parent.appendChild(e);
    };
    for (const TWorksetTable &t : ATables) {
        QDomElement table = doc.createElement(QStringLiteral("table"));
        table.setAttribute(QStringLiteral("owner"), t.Owner);
        table.setAttribute(QStringLiteral("name"), t.Name);
        textChild(table, QStringLiteral("filter"), t.Filter);
        textChild(table, QStringLiteral("is_table"), t.IsTable ? QStringLiteral("true") : QStringLiteral("false"));
        textChild(table, QStringLiteral("order_by"), t.OrderBy);
        QDomElement fields = doc.createElement(QStringLiteral("fields"));
        for (const TWorksetField &f : t.Fields) {
            QDomElement field = doc.createElement(QStringLiteral("field"));
            if (f.Name)
                field.setAttribute(QStringLiteral("name"), *f.Name);
            if (f.Visible)
                field.setAttribute(QStringLiteral("visible"), *f.Visible);
            if (f.DisplayWidth)
                field.setAttribute(QStringLiteral("displaywidth"), *f.DisplayWidth);
            fields.appendChild(field);
        }
        table.appendChild(fields);
        root.appendChild(table);
    }
    return doc.toByteArray(2);
}

std::vector<TWorksetEntry> ReadWorksetXml(const QByteArray &AXml, const QString &AFileName)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(AXml, &message, &line, &column))
        throw EErrorMessage(QStringLiteral("The workset %1 cannot be read: %2 (line %3, column %4).")
                                .arg(AFileName, message)
                                .arg(line)
                                .arg(column));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QStringLiteral("workset"))
        throw EErrorMessage(QStringLiteral("The file %1 is no workset.").arg(AFileName));
    std::vector<TWorksetEntry> entries;
    for (QDomElement e = root.firstChildElement(QStringLiteral("table")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("table"))) {
        TWorksetEntry entry;
        if (!e.hasAttribute(QStringLiteral("owner"))) {
            entry.Error = QStringLiteral("attribute 'owner' missing");
        } else if (!e.hasAttribute(QStringLiteral("name"))) {
            entry.Error = QStringLiteral("attribute 'name' missing");
        } else {
            TWorksetTable t;
            t.Owner = e.attribute(QStringLiteral("owner"));
            t.Name = e.attribute(QStringLiteral("name"));
            t.Filter = e.firstChildElement(QStringLiteral("filter")).text();
            t.OrderBy = e.firstChildElement(QStringLiteral("order_by")).text();
            const QDomElement isTable = e.firstChildElement(QStringLiteral("is_table"));
            t.IsTable = isTable.isNull() || isTable.text() == QStringLiteral("true");
            const QDomElement fields = e.firstChildElement(QStringLiteral("fields"));
            t.HasFields = !fields.isNull();
            for (QDomElement f = fields.firstChildElement(QStringLiteral("field")); !f.isNull();
                 f = f.nextSiblingElement(QStringLiteral("field"))) {
                TWorksetField wf;
                if (f.hasAttribute(QStringLiteral("name")))
                    wf.Name = f.attribute(QStringLiteral("name"));
                if (f.hasAttribute(QStringLiteral("visible")))
                    wf.Visible = f.attribute(QStringLiteral("visible"));
                if (f.hasAttribute(QStringLiteral("displaywidth")))
                    wf.DisplayWidth = f.attribute(QStringLiteral("displaywidth"));
                t.Fields.push_back(wf);
            }
            entry.Table = t;
        }
        entries.push_back(entry);
    }
    return entries;
}

void SaveWorksetFile(const QString &AFileName, const std::vector<TWorksetTable> &ATables)
{
    QSaveFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EErrorMessage(QStringLiteral("Cannot write the workset %1: %2").arg(AFileName, f.errorString()));
    f.write(WriteWorksetXml(ATables));
    if (!f.commit())
        throw EErrorMessage(QStringLiteral("Cannot write the workset %1: %2").arg(AFileName, f.errorString()));
}

std::vector<TWorksetEntry> LoadWorksetFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EErrorMessage(QStringLiteral("Cannot read the workset %1: %2").arg(AFileName, f.errorString()));
    return ReadWorksetXml(f.readAll(), AFileName);
}

int WorksetFieldWidth(const QString &AText)
{
    bool ok = false;
    const int w = AText.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(AText));
    return w;
}

QString WorksetFolder(const QString &AServer)
{
    const QString def = ReadStringParFromReg(kForm, kDefault, QStringLiteral("Path"), WithSlash(GetTempDirectory()));
    return ReadStringParFromReg(kForm, kPath, ServerKey(AServer), def);
}

void StoreWorksetFolder(const QString &AServer, const QString &AFolder)
{
    // Folders keep their letter case: on this system it is part of the name.
    const QString folder = WithSlash(QDir::fromNativeSeparators(AFolder));
    WriteStringParToReg(kForm, kPath, ServerKey(AServer), folder);
    WriteStringParToReg(kForm, kDefault, QStringLiteral("Path"), folder);
}

QString WorksetFile(const QString &AUser, const QString &AServer)
{
    return ReadStringParFromReg(kForm, kFiles, (AUser + QLatin1Char('@') + AServer).toUpper(), QString());
}

void StoreWorksetFile(const QString &AUser, const QString &AServer, const QString &AFileName)
{
    WriteStringParToReg(kForm, kFiles, (AUser + QLatin1Char('@') + AServer).toUpper(), AFileName);
}

QString DefaultWorksetFileName(const QString &AUser, const QString &AServer)
{
    return CleanFileName(AUser + QLatin1Char('@') + AServer + QStringLiteral(".xml"));
}
