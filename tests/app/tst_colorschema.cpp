// The colour schema and logo of a saved connection in the real program, offscreen: the user logs
// on again through File > Connect with a schema and a logo file chosen in the connect dialog, then
// opens the SQL page, the data browser and the settings dialog from the menus; their caption
// headers, group boxes and the logo show the connection's look.
#include "support/ProgramFixture.h"

#include "connect/Connect.h"
#include "editor/PageSql.h"
#include "grids/DataContents.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/FormStyles.h"
#include "shell/base/Utils.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QMessageBox>
#include <QtTest>

class TestColorSchema : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QString schemaText, logoFile;

    TfrmMain *main() const { return program->MainWindow(); }

    // A logon through the connect dialog as the user makes it: the recent connection is filled
    // in, the user picks the colour and the logo and presses OK.
    bool reconnect()
    {
        SetDialogResponder([this](QDialog &d) {
            if (auto *c = qobject_cast<TdlgConnect *>(&d)) {
                c->cmbUser->setCurrentText(QStringLiteral("demo"));
                c->cmbConnect->setCurrentText(QStringLiteral("DEMO"));
                c->edPassword->setText(QStringLiteral("demo"));
                c->cmbColorSchema->setCurrentIndex(c->cmbColorSchema->findText(schemaText));
                c->edBackgroundBitmap->setText(logoFile);
                c->Logon();
                return int(mrOk);
            }
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        main()->mnuConnect->trigger();
        return QTest::qWaitFor([this] { return main()->CurrentOraSession()->Connected() && main()->mnuDisconnect->isEnabled(); }, 30000);
    }

    static QColor pixelOf(QWidget *w, QPoint at)
    {
        const QImage img = w->grab().toImage();
        return QColor(img.pixel(at));
    }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        // A green logo, 54 x 27 once scaled to the header's logo height.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(QColor(10, 200, 30));
        logoFile = program->Home() + QStringLiteral("/logo.bmp");
        QVERIFY(logo.save(logoFile, "BMP"));
    }
    void cleanupTestCase()
    {
        SetDialogResponder({});
        if (main())
            main()->close();
        program.reset();
    }

    void windowsAndDialogsTakeTheConnectionsLook_data()
    {
        QTest::addColumn<QString>("schema"); // as the connect dialog lists it
        QTest::addColumn<bool>("withLogo");
        QTest::addColumn<QColor>("back");    // caption-header background, invalid: standard look
        QTest::newRow("blue with logo") << QStringLiteral("Blue") << true << QColor(4, 155, 229);
        QTest::newRow("yellow, no logo") << QStringLiteral("Yellow") << false << QColor(250, 226, 45);
        QTest::newRow("no schema, logo") << QString() << true << QColor();
    }
    void windowsAndDialogsTakeTheConnectionsLook()
    {
        QFETCH(QString, schema);
        QFETCH(bool, withLogo);
        QFETCH(QColor, back);
        schemaText = schema;
        const QString logo = logoFile;
        if (!withLogo)
            logoFile = program->Home() + QStringLiteral("/no-such-logo.bmp");
        QVERIFY(reconnect());
        logoFile = logo;
        const int wanted = schema.isEmpty() ? int(csNone) : QStringList{"", "Blue", "Gray", "Red", "Green", "Yellow"}.indexOf(schema);
        QCOMPARE(main()->ColorSchema(), wanted);
        QCOMPARE(main()->BackgroundBitmap().isNull(), !withLogo);
        if (withLogo)
            QCOMPARE(main()->BackgroundBitmap().height(), 27);

        // The SQL page: both headers in the schema's colours, the logo at their right end.
        main()->actSql->trigger();
        QVERIFY(frmSql);
        QTRY_VERIFY(frmSql->isVisible());
        for (QLabel *header : {frmSql->hdPageCaption, frmSql->hdRepositoryPath}) {
            QCOMPARE(header->height(), 30);
            QVERIFY(header->font().bold());
            if (back.isValid())
                QCOMPARE(pixelOf(header, QPoint(header->width() / 2, 3)), back);
            const QColor atLogo = pixelOf(header, QPoint(header->width() - 10, 15));
            QCOMPARE(atLogo == QColor(10, 200, 30), withLogo);
        }

        // The data browser: its caption headers are coloured the same way.
        main()->actDataContentsBrowser->trigger();
        QTRY_VERIFY(frmDataContents && frmDataContents->isVisible());
        auto *caption = frmDataContents->findChild<QLabel *>(QStringLiteral("hdPageCaption"));
        QVERIFY(caption);
        QCOMPARE(caption->height(), 30);
        QCOMPARE(caption->autoFillBackground(), back.isValid());
        if (back.isValid()) {
            QCOMPARE(caption->palette().color(QPalette::Window), back);
            QCOMPARE(pixelOf(caption, QPoint(caption->width() - 3, 3)), back);
        }

        // A dialog from the menus: its group boxes are styled when it is first shown.
        QStringList notFlat;
        int boxes = 0;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(dlgSettings->isVisible());
            for (QGroupBox *b : dlgSettings->findChildren<QGroupBox *>()) {
                ++boxes;
                if (!b->isFlat())
                    notFlat << b->title();
            }
            dlgSettings->reject();
        });
        main()->mnuSettings->trigger();
        QVERIFY(boxes > 0);
        QVERIFY2(notFlat.isEmpty(), qPrintable(notFlat.join(u',')));

        // The screenshot check under a real X server names the file to write.
        const QByteArray shot = qgetenv("VORN_SCREENSHOT");
        if (!shot.isEmpty() && !schema.isEmpty())
            QVERIFY(main()->grab().save(QString::fromLocal8Bit(shot).arg(schema)));
    }
};

QTEST_MAIN(TestColorSchema)
#include "tst_colorschema.moc"
