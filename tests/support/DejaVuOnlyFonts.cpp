// Linked into drawing tests and the screenshot program: before the
// application object starts fontconfig, point it at a configuration that
// offers DejaVu alone, so rendered receipts look the same on every machine.
#include <QByteArray>
#include <QtGlobal>

namespace {

const bool fontsConfigured = [] {
    qputenv("FONTCONFIG_FILE", QByteArray(QM_FONTCONFIG_FILE));
    return true;
}();

} // namespace
