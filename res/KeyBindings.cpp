/*
 * Parses the table's key text as portable text, so the result does not depend on the interface
 * language.
 */
#include "res/KeyBindings.h"

#include <QString>

namespace vm {

QKeySequence BoundKeySequence(KeyShortcut binding)
{
    const std::string_view keys = BoundKeys(binding);
    return QKeySequence::fromString(QString::fromUtf8(keys.data(), qsizetype(keys.size())), QKeySequence::PortableText);
}

} // namespace vm
