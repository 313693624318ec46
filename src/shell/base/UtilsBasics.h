// Basic utilities of the shell that need no widgets: the user-message exception and the silent
// abort, the payload types shared between subsystems, text routines, the I/O error texts, file,
// folder and process helpers, and version values.
#pragma once
#include "platform/os/OsError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// A message meant to reach the user unchanged (shown by the application exception handler).
class EErrorMessage : public os::Exception
{
public:
    explicit EErrorMessage(const QString &AMessage) : os::Exception(AMessage) {}
};

// The silent abort: ends the running action without a message.
using EAbort = os::EAbort;
[[noreturn]] void Abort();

// Payload of the SQL repository's tree nodes; the tree owns it.
class TTreeNodeData
{
public:
    QString StringData;
    QString StringData2;
};

// A database object named in SQL text, filled by the editor's word interpretation.
struct TOracleObjectDesc
{
    QString FullObjectName;
    QString ObjectType;
    QString ObjectOwner;
    QString ObjectName;
    QString SubObjectName;
    QString DbLink;
    bool ObjectIsComplete = false;
    bool SubObjectIsComplete = false;
};

// The table text of an I/O error code ("2 : File not found"); empty for codes not listed.
QString InOutErrorText(int ACode);
// Appends CR LF and the table text of the exception's code to its message (codes not listed: unchanged).
void GetInOutErrorText(os::EInOutError &E);

// --- text routines (a "character" is one UTF-16 code unit) ---
QString DoubleSingleQuotes(const QString &AText);
QString EscapeAmpersands(const QString &AText);
QString CommasToSemicolons(const QString &AText);
QString StripAccelerators(const QString &ACaption);
// Removes the characters that cannot stand in a file name: : \ ? * < > | " and also "/" and
// control characters, so that the result never names another folder.
QString CleanFileName(const QString &AText);
QString RemoveFileExt(const QString &AFileName);
QString UnquoteText(const QString &AText);
void SplitToList(const QString &AText, QChar ADelimiter, QStringList &AList);
void AddWrappedText(QStringList &AList, const QString &AText, int AWidth);
// Lower case with every letter upper-cased that starts the text or follows a character that is
// neither a letter nor a digit (any script).
QString InitCap(const QString &AText);
bool IsPlainIdentifier(const QString &AWord);
QString BoolToText(bool AValue);
bool TextToBool(const QString &AText);
// The value encoding of the saved-connections file: "&#<code>;" for every character other than
// # + , - . 0-9 : ; A-Z _ a-z.
QString EncodeXmlChars(const QString &AText);
// Raises os::EConvertError on an "&#" without a decimal number and ";".
QString DecodeXmlChars(const QString &AText);
// "2017-03-16T10:20:30" or "16.03.2017 10:20:30"; a null QDateTime for an empty text;
// os::EConvertError for anything else.
QDateTime TextToDateTime(const QString &AText);
// The elapsed-time text of the result and grid frames for a duration in days:
// "7.250 secs", "1:05.000 mins", "2:01:05.000 hrs".
QString FormatElapsedTime(double ADuration);
QString FormatElapsedTimeMs(qint64 AMilliseconds);
// The short date and long time format of the user's locale, joined by one blank (Qt format).
QString GetDateTimeFormatText();

// --- files, folders and programs ---
// The user's private temporary folder with exactly one trailing "/".
QString GetTempPathWithDelimiter();
QString GetTempDirectory();
// Last write time; a null QDateTime when the file does not exist.
QDateTime GetFileDateTime(const QString &AFileName);
// Raises os::EInOutError when the file cannot be opened.
qint64 GetFileSizeOf(const QString &AFileName);
// Deletes the files of AFolder matching AMask ("*.*" matches every name) and, with ARecurse,
// every subfolder with its content. Symbolic links are removed, never followed, so nothing
// outside AFolder is touched. Raises os::EInOutError when a subfolder cannot be removed.
void DeleteFilesInFolder(const QString &AFolder, const QString &AMask, bool ARecurse);
// The program that opens files with this extension; empty when none (APerUser is kept for the
// callers: the desktop merges user and system associations).
QString GetAssociatedProgram(const QString &AExtension, bool APerUser);
// The text editor program; empty when the desktop names none.
QString GetDefaultEditor();
// Opens a file in the text editor, else with its associated program; false when neither starts.
bool OpenInDefaultEditor(const QString &AFileName);
// Offers the desktop's programs for the file's type and any program file, and starts the chosen
// one with the file (the dialog lives in OpenWithDialog.cpp).
void ShowOpenWithDialog(const QString &AFileName);
// Starts a program with an argument list (never a shell command line). AShowMode is accepted for
// the callers and ignored. 0 when started and not waited for, the exit code when waited for,
// -1 when it cannot be started.
int RunProcess(const QString &APath, const QStringList &AArguments = {}, int AShowMode = 0, bool AWait = false);

// --- operating system and user ---
QString GetLoginUserName();
bool IsRemoteSession();
// Windows version and theme tests; none holds on this platform, so themed task dialogs are
// not the default here.
bool IsVistaOrLater();
bool IsWindows7OrLater();
bool IsNewerThanWindows10();
bool AreThemesActive();
// Ghosting is a Windows notion; nothing to switch off here.
void DisableGhosting();

// --- version values ---
// 1 CompanyName, 2 FileDescription, 3 FileVersion, 4 InternalName, 5 LegalCopyright,
// 6 LegalTradeMarks, 7 OriginalFilename, 8 ProductName, 9 ProductVersion, 10 Comments.
QString GetVersionInfoValue(const QString &AFileName, int AIndex);
QString GetFileVersion(const QString &AFileName);
QString GetExeFileVersion();
QString GetExeFileDescription();
