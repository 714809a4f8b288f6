/*
 * Checks the main window against a stored text description and checks that the header picture is
 * drawn pixel for pixel. dumpWidget and dumpLayout call each other to write one indented line per
 * widget, layout or spacer, with that item's facts on the lines below it. dumpPictures and
 * dumpSlots then add the resource images, the icon sizes and the class's own meta methods. init
 * makes a fresh CBrelvoPico before each test function and cleanup deletes it afterwards, so each
 * test shows its own window.
 */
#include "app/cbrelvopico.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QTextEdit>

// The window as the user sees it. Its widget tree (names, classes, sizes, policies, cursors,
// texts, style sheets, what is hidden), its pictures and its slots are written out and compared
// with the reference in tests/data/window.ref; BRELVO_WRITE_REFERENCE=1 writes it anew.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void matchesTheReference();
    void headerIsSharp();

private:
    QWidget *child(const QString &name) const { return window->findChild<QWidget *>(name); }

    CBrelvoPico *window = nullptr;
};

namespace {

// A size of QWIDGETSIZE_MAX in both directions prints as "max", so unbounded widgets read the same
// everywhere; any other size prints as "WxH", e.g. "640x480".
QString size(const QSize &s)
{
    return s == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
            ? "max"
            : QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The enum must be registered with Qt's meta-object system for QMetaEnum::fromType to compile. A
// value with no single key, such as a combination of flags, makes valueToKey return null, which
// gives an empty string.
template<typename Enum>
QString enumKey(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

QString policy(const QSizePolicy &p)
{
    return enumKey(p.horizontalPolicy()) + '/' + enumKey(p.verticalPolicy());
}

QString margins(const QMargins &m)
{
    return QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

void dumpLayout(QStringList &out, const QLayout *layout, int depth);

void dumpWidget(QStringList &out, const QWidget *widget, int depth)
{
    // Two spaces per level: the window is at depth 0, its layout at 1, and that layout's widgets
    // at 2. Each fact line adds "  . " after the indent.
    const QString indent(depth * 2, ' ');
    out << indent
                    + QStringLiteral("%1 \"%2\"")
                              .arg(widget->metaObject()->className(), widget->objectName());
    QStringList facts;
    // A window's minimum comes from its layout, and so from the fonts of the platform.
    if (!widget->isWindow())
        facts << QStringLiteral("min %1 max %2")
                         .arg(size(widget->minimumSize()), size(widget->maximumSize()));
    facts << QStringLiteral("policy %1").arg(policy(widget->sizePolicy()));
    // These attributes are set only when a cursor or font was set on this widget itself. Cursors
    // and fonts inherited from a parent or from the platform therefore stay out of the dump.
    if (widget->testAttribute(Qt::WA_SetCursor))
        facts << QStringLiteral("cursor %1").arg(enumKey(widget->cursor().shape()));
    if (widget->testAttribute(Qt::WA_SetFont))
        facts << QStringLiteral("font %1pt").arg(widget->font().pointSize());
    if (widget->isHidden())
        facts << "hidden";
    if (widget->isWindow())
        facts << QStringLiteral("title \"%1\" frameless %2")
                         .arg(widget->windowTitle())
                         .arg(bool(widget->windowFlags() & Qt::FramelessWindowHint));
    // The order of the casts matters. QLabel and QTextEdit are both QFrames, so they must be
    // tested before the QFrame branch, or they would print only their shape and shadow.
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        facts << QStringLiteral("text \"%1\" wrap %2").arg(label->text()).arg(label->wordWrap());
        if (!label->pixmap().isNull())
            facts << QStringLiteral("pixmap %1").arg(size(label->pixmap().size()));
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        facts << QStringLiteral("text \"%1\"").arg(button->text());
    } else if (const auto *edit = qobject_cast<const QTextEdit *>(widget)) {
        facts << QStringLiteral("read-only %1").arg(edit->isReadOnly());
    } else if (const auto *frame = qobject_cast<const QFrame *>(widget)) {
        facts << QStringLiteral("shape %1 shadow %2")
                         .arg(enumKey(frame->frameShape()), enumKey(frame->frameShadow()));
    }
    if (!widget->styleSheet().isEmpty())
        facts << QStringLiteral("sheet \"%1\"").arg(widget->styleSheet());
    for (const QString &fact : facts)
        out << indent + QStringLiteral("  . ") + fact;
    if (widget->layout())
        dumpLayout(out, widget->layout(), depth + 1);
}

void dumpLayout(QStringList &out, const QLayout *layout, int depth)
{
    const QString indent(depth * 2, ' ');
    out << indent
                    + QStringLiteral("%1 \"%2\" spacing %3 margins %4")
                              .arg(layout->metaObject()->className(), layout->objectName())
                              .arg(layout->spacing())
                              .arg(margins(layout->contentsMargins()));
    // An item with a stretch or an alignment gets an extra "item i:" line before its content. An
    // item with neither gets no such line.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString extra;
        // Stretch exists only on box layouts; for any other layout the cast yields null and this
        // step is skipped.
        if (const auto *box = qobject_cast<const QBoxLayout *>(layout); box && box->stretch(i))
            extra += QStringLiteral(" stretch %1").arg(box->stretch(i));
        // The alignment is printed as its integer value because a combination of flags has no
        // single enum key.
        if (item->alignment())
            extra += QStringLiteral(" alignment %1").arg(int(item->alignment()));
        if (!extra.isEmpty())
            out << indent + QStringLiteral("  item %1:").arg(i) + extra;
        if (item->widget())
            dumpWidget(out, item->widget(), depth + 1);
        else if (item->layout())
            dumpLayout(out, item->layout(), depth + 1);
        else if (QSpacerItem *spacer = item->spacerItem())
            out << indent
                            + QStringLiteral("  spacer %1 %2")
                                      .arg(size(spacer->sizeHint()), policy(spacer->sizePolicy()));
    }
}

QStringList dumpPictures(const QWidget *window)
{
    QStringList out;
    // Pictures are recorded by size and alpha channel only, not by their pixels. A resource that
    // fails to load shows up as a 0x0 size.
    for (const char *resource :
         {":/CBrelvoPico/Resources/Brelvo.png", ":/CBrelvoPico/Resources/Header.png",
          ":/CBrelvoPico/Resources/YouTube.png", ":/CBrelvoPico/Resources/PDF.png"}) {
        const QImage image(QString::fromLatin1(resource));
        out << QStringLiteral("picture %1 %2 alpha %3")
                        .arg(QString::fromLatin1(resource), size(image.size()))
                        .arg(image.hasAlphaChannel());
    }
    QStringList icon;
    // An icon with no sizes leaves the line as "window icon " with nothing after it.
    for (const QSize &s : window->windowIcon().availableSizes())
        icon << size(s);
    out << QStringLiteral("window icon ") + icon.join(' ');
    return out;
}

QStringList dumpSlots(const QMetaObject *meta)
{
    // Subtracting propertyOffset counts only the properties declared by this class. Starting at
    // methodOffset likewise leaves out the slots and signals it inherits from QWidget.
    QStringList out{QStringLiteral("class %1 : %2 properties %3")
                            .arg(meta->className(), meta->superClass()->className())
                            .arg(meta->propertyCount() - meta->propertyOffset())};
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Only private and public are told apart, so protected members print as public. Signals
        // and plain invokables both print as "method".
        out << QStringLiteral("%1 %2 %3")
                        .arg(method.access() == QMetaMethod::Private ? "private" : "public")
                        .arg(method.methodType() == QMetaMethod::Slot ? "slot" : "method")
                        .arg(QString::fromLatin1(method.methodSignature()));
    }
    return out;
}

} // namespace

void TestWindow::init()
{
    window = new CBrelvoPico;
}

void TestWindow::cleanup()
{
    delete window;
}

void TestWindow::matchesTheReference()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList actual;
    dumpWidget(actual, window, 0);
    actual << dumpPictures(window) << dumpSlots(window->metaObject());

    // QT_TESTCASE_SOURCEDIR points into the source tree, so a rewritten reference lands beside the
    // test sources and not in the build directory.
    const QString reference = QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/window.ref");
    QFile file(reference);
    if (qEnvironmentVariableIntValue("BRELVO_WRITE_REFERENCE")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.join('\n').toUtf8() + '\n');
        QSKIP("wrote the reference");
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(reference));
    // SkipEmptyParts drops the empty piece left by the trailing newline that the writer adds.
    // Without it the two lists would differ by one line.
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    if (actual != expected) {
        // value(i) returns an empty string past the end, so a missing or extra line is reported
        // against an empty counterpart.
        for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
            if (actual.value(i) != expected.value(i))
                qWarning("line %lld\n  expected: %s\n  actual:   %s", qlonglong(i + 1),
                         qPrintable(expected.value(i)), qPrintable(actual.value(i)));
        }
    }
    QCOMPARE(actual, expected);
}

void TestWindow::headerIsSharp()
{
    // The header shows the picture of the screen's scale pixel for pixel (CTest runs this at
    // QT_SCALE_FACTOR=2 too): the 2x picture on a screen of twice the pixels. The layout may
    // give it less than its height, cutting rows off the top and bottom alike.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Under QT_SCALE_FACTOR=2 this is 2 and the @2x picture is used. A ratio such as 1.5 skips the
    // test.
    const qreal scale = window->devicePixelRatioF();
    if (scale != qRound(scale))
        QSKIP("pixel for pixel only at a whole scale; between them the picture is resampled");
    const QImage shown =
            child("headerLabel")->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = QImage(scale > 1 ? ":/CBrelvoPico/Resources/Header@2x.png"
                                            : ":/CBrelvoPico/Resources/Header.png")
                                   .convertToFormat(QImage::Format_ARGB32);
    // The width must match exactly, while the height may be cropped.
    QCOMPARE(shown.width(), picture.width());
    // What matters of the banner stays within its middle 110 rows, which the layout always gives.
    QVERIFY2(shown.height() >= 110 * scale, qPrintable(QString::number(shown.height())));
    // The crop is centred. For a picture 240 rows high shown in 220 rows, the offset is (240 -
    // 220) / 2 = 10, so rows 10 to 229 are compared.
    QCOMPARE(shown,
             picture.copy(0, (picture.height() - shown.height()) / 2, shown.width(),
                          shown.height()));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
