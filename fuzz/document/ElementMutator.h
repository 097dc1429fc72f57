#pragma once
// A mutation step for XML text that works on whole elements: it repeats an element where it
// stands, moves or copies one into another place, or copies an attribute value into another
// attribute (an id into a reference, a long name over many nodes). Such changes keep the text
// well formed far more often than byte flips and reach what only structure changes reach:
// parts that place one another, repeated placements, shared names.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace PlmxmlFuzz {

/// Changes `text` by one structural step chosen with `random`; false when the text holds no
/// element to work on (the caller then mutates its bytes instead). The result is at most
/// `maxSize` bytes; a step that would exceed it is not made.
bool mutateElements(std::string& text, std::size_t maxSize, std::mt19937& random);

}  // namespace PlmxmlFuzz
