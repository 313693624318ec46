// Exports of a prepared report: PDF, HTML, XLSX, RTF and one image per page (PNG, BMP, JPEG, TIFF).
// Every file is written atomically; an existing file is refused unless the options allow
// overwriting it (asking the user is the caller's job: ExportTargets lists the files first).
#pragma once
#include "platform/report/ReportRenderer.h"

namespace vreport {

enum class ExportFormat { Pdf, Html, Xlsx, Rtf, Png, Jpeg, Tiff, Bmp };

struct ExportOptions
{
    bool overwrite = false; // replace existing files
    int imageDpi = 96;      // images only
    int jpegQuality = 90;
    QString title; // HTML title, PDF and XLSX document title
};

// "PDF file (*.pdf)" and so on, for file dialogs; suffix without the dot.
QString ExportFilter(ExportFormat format);
QString ExportSuffix(ExportFormat format);
QList<ExportFormat> ExportFormats();
// The formats of a banded report's usual export list that nothing here writes, by name ("XML").
QStringList UnavailableExportFormats();

// The files an export writes: the name itself, or for images one file per page ("name_1.png",
// "name_2.png", ...; the name alone for a single page).
QStringList ExportTargets(ExportFormat format, const QString &fileName, int pageCount);

// Writes the export; returns the files written. Throws ReportError when a target exists and
// overwriting is off (nothing is written then), or when writing fails (no partial file stays).
QStringList Export(const PreparedReport &report, ExportFormat format, const QString &fileName,
                   const ExportOptions &options = {});

} // namespace vreport
