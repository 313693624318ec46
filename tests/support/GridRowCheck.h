// What a data grid shows against what its data set stands on, for the tests that drive grids
// through the real program: the highlighted row is the data set's current record and in sight,
// and the columns shown are the data set's visible fields in its order.
#pragma once
#include <QString>
#include <QStringList>

namespace oda {
class TOraDataSet;
}
namespace vgrid {
class DataGrid;
}

namespace vorntest {

// Empty when the grid and the data set agree, else what differs (for the failure message).
QString GridRowMismatch(vgrid::DataGrid *AGrid, oda::TOraDataSet *ADataSet);
// The names of the columns shown, left to right.
QStringList ShownColumnNames(vgrid::DataGrid *AGrid);
// The captions of the columns shown, left to right.
QStringList ShownColumnCaptions(vgrid::DataGrid *AGrid);

} // namespace vorntest

// Fails the test when the grid and the data set disagree.
#define VERIFY_GRID_ROW(grid, ds)                                                                  \
    do {                                                                                           \
        const QString mismatch_ = vorntest::GridRowMismatch((grid), (ds));                         \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                      \
    } while (false)
