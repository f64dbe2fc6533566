// Every layer library carries this unit, so a layer whose modules are still to
// come is a valid (empty) static library.
namespace {
[[maybe_unused]] int layerAnchor = 0;
}
