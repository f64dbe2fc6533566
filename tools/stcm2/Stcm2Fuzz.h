// Fuzz entry points for compiled script images, shared by the fuzz targets and the
// tests that replay damaged samples: each copies the input into a buffer of exactly
// its size (so that AddressSanitizer sees any read past it) and must never crash,
// overrun or hang.
#pragma once

#include <cstddef>
#include <cstdint>

struct Stcm2Vm;

// The image reader: header, every export lookup and accessor, and every action
// reached by walking from each export and from the start of the code.
int FuzzStcm2Image(const uint8_t* data, size_t size);

// The VM: the input is an image; every export (at most 64) is started and the threads
// run for 16 passes with a budget of 4096 actions a slice, with the commands that
// registerCommands (may be null) adds beside the VM's own. It uses the VM of a test's
// harness when there is one, else it makes the joint pool and the VM once.
int FuzzStcm2VmWith(const uint8_t* data, size_t size, void (*registerCommands)(Stcm2Vm* vm));
int FuzzStcm2Vm(const uint8_t* data, size_t size);
