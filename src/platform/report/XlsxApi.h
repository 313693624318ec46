// The Excel writer library, loaded at the first export instead of at every start: it brings a
// cryptography library with it whose loading costs a start more than the rest of the libraries
// the program needs before its first window. The functions keep their library names.
#pragma once
#include <QByteArray>
#include <QString>
#include <xlsxwriter.h>

#define VORN_XLSX_FUNCTIONS(F)                                                                    \
    F(workbook_new)                                                                               \
    F(workbook_add_worksheet)                                                                     \
    F(workbook_add_format)                                                                        \
    F(workbook_set_properties)                                                                    \
    F(workbook_close)                                                                             \
    F(worksheet_set_column)                                                                       \
    F(worksheet_write_number)                                                                     \
    F(worksheet_write_string)                                                                     \
    F(worksheet_write_datetime)                                                                   \
    F(worksheet_write_boolean)                                                                    \
    F(format_set_bold)                                                                            \
    F(format_set_italic)                                                                          \
    F(format_set_align)                                                                           \
    F(format_set_bg_color)                                                                        \
    F(format_set_font_color)                                                                      \
    F(format_set_left)                                                                            \
    F(format_set_right)                                                                           \
    F(format_set_top)                                                                             \
    F(format_set_bottom)                                                                          \
    F(format_set_text_wrap)                                                                       \
    F(format_set_num_format)                                                                      \
    F(lxw_strerror)

namespace vreport {

struct XlsxApi
{
#define VORN_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    VORN_XLSX_FUNCTIONS(VORN_XLSX_MEMBER)
#undef VORN_XLSX_MEMBER
};

struct XlsxLoad
{
    XlsxApi api;
    QString error;
    bool ok = false;
};

// Loads the named library afresh (tests give other names); a failed load keeps nothing open.
XlsxLoad LoadXlsxApiFrom(const QByteArray &library);

// The library's functions, loaded once; nullptr with the reason when the library or one of its
// functions is missing, so that only an export fails and says why.
const XlsxApi *LoadXlsxApi(QString *error);

// The file name the library is loaded under (its soname at build time).
QString XlsxLibraryName();

} // namespace vreport
