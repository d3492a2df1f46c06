#pragma once

namespace quorvix {

// The deepest nesting of topics a map document may have, counted from the central theme (level 0):
// far beyond any map a person makes, well within what every walk over a branch can take. Every
// map reader refuses a deeper document, so nothing that edits a map may nest topics deeper.
inline constexpr int kMaximumTopicDepth = 20000;

// The most topics one import or one pasted text outline makes: as many as the largest map edited.
inline constexpr long long kMaximumImportedTopics = 500000;

} // namespace quorvix
