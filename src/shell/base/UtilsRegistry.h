// The settings store of the program (typed values under "\Software\Brinvale\12\Forms\<form>[\<section>]")
// and the look at the Oracle client environment of the process: NLS_LANG, PATH, client version.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Folders of the start-up step (InitSpecialFolders); no trailing delimiter.
extern QString AppDataFolder;
extern QString CommonAppDataFolder;
extern QString LocalAppDataFolder;
void InitSpecialFolders();

// The key text of a form and optional section, as the error messages name it.
QString RegistryKeyText(const QString &AForm, const QString &ASection);

void WriteStringParToReg(const QString &AForm, const QString &ASection, const QString &AName, const QString &AValue);
QString ReadStringParFromReg(const QString &AForm, const QString &ASection, const QString &AName,
                             const QString &ADefault);
// The same read in the previous major version's store.
QString ReadStringParFromRegV11(const QString &AForm, const QString &ASection, const QString &AName,
                                const QString &ADefault);
void WriteIntegerParToReg(const QString &AForm, const QString &ASection, const QString &AName, qint32 AValue);
qint32 ReadIntegerParFromReg(const QString &AForm, const QString &ASection, const QString &AName, qint32 ADefault);
void WriteBoolParToReg(const QString &AForm, const QString &ASection, const QString &AName, bool AValue);
bool ReadBoolParFromReg(const QString &AForm, const QString &ASection, const QString &AName, bool ADefault);
// A stored value of the wrong type (a hand-edited file, another version) is never fatal: its
// reader reports it once per run through this callback (which file, which key, what was
// expected), uses the default, and leaves the stored value alone until another value is
// written for it. Without a callback the report goes to the log.
void SetBadSettingReporter(std::function<void(const QString &AMessage)> AReporter);
// Deletes the key with everything below it; an empty section deletes the whole form.
void DeleteSectionFromReg(const QString &AForm, const QString &ASection);
void DeleteParFromReg(const QString &AForm, const QString &ASection, const QString &AName);
void GetParNamesFromReg(const QString &AForm, const QString &ASection, QStringList &AList);
void GetParNamesFromRegV11(const QString &AForm, const QString &ASection, QStringList &AList);

struct NlsLangParts
{
    QString Language;
    QString Territory;
    QString CharacterSet;
};

// What this unit needs to know of an Oracle home: its folder and its client library file.
struct TOracleHomeDesc
{
    QString Path;
    QString OciLibrary;
};

void SplitNlsLang(const QString &AText, NlsLangParts &AParts);
QString GetEnvNlsLang();
// Homes on this platform keep no NLS_LANG of their own: always empty.
QString GetHomeNlsLang(const TOracleHomeDesc *AHome);
QString GetEffectiveNlsLang(const TOracleHomeDesc *AHome);
// Puts the home's "bin" folder at the front of PATH (moved there when it stands further back).
void AddHomeBinToPath(const TOracleHomeDesc *AHome);
// Appends an existing folder to PATH unless it is already one of its entries.
void AddFolderToPath(const QString &AFolder);
// The client library's version as one number: 11.2.0.4.0 gives 1120; 0 without a library.
int GetOciVersionNumber(const TOracleHomeDesc *AHome);
// The number from a version text by the same rule (exposed for the callers that have only the text).
int OciVersionNumberFromText(const QString &AVersion);
QString GetLocalComputerName();
// No such quota on this platform.
int GetGdiProcessHandleQuota();
