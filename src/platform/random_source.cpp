/*
 * Serves random numbers from one generator, seeded on the first call.
 */
#include "platform/random_source.h"

#include <QRandomGenerator>

namespace quorvix {

quint32 randomValue31() {
    static QRandomGenerator generator(QRandomGenerator::system()->generate());
    // Clears the top bit: 0xFFFFFFFF becomes 0x7FFFFFFF.
    return generator.generate() & 0x7FFFFFFFu;
}

} // namespace quorvix
