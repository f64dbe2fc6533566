// cl3tool: builds CL3 containers from a manifest, lists and extracts them.
//   cl3tool pack <out.cl3> <manifest>
//   cl3tool list <container>
//   cl3tool extract <container> <file name or index> <output file>
// The manifest's statements are listed in cl3/Cl3Writer.h.
#include <cstdio>
#include <string>
#include <vector>

#include "cl3/Cl3Writer.h"
#include "common/ToolFiles.h"

namespace {

// Answers 2 where Fail answers 1, so a caller can tell a wrong command line from an operation that
// failed.
int Usage() {
    std::fputs(
        "usage: cl3tool pack <out.cl3> <manifest>\n"
        "       cl3tool list <container>\n"
        "       cl3tool extract <container> <file name or index> <output file>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "cl3tool: %s\n", message.c_str());
    return 1;
}

int Pack(const std::string& output, const std::string& manifest) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(manifest, &text)) return Fail("cannot read " + manifest);
    // The folder is what ParseManifest resolves the embedded files' paths against: "sets/a.txt"
    // gives "sets", and a bare "a.txt" gives ".".
    const size_t slash = manifest.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : manifest.substr(0, slash);
    cl3::Container container;
    std::vector<uint8_t> image;
    std::string error;
    // The order matters: BuildContainer runs only on a container that ParseManifest filled, and
    // whichever fails leaves its reason in the shared error. The output is touched only after both
    // succeed, so a bad manifest leaves an earlier container as it was.
    if (!cl3::ParseManifest(std::string(text.begin(), text.end()), folder, &container, &error) ||
        !cl3::BuildContainer(container, &image, &error))
        return Fail(manifest + ": " + error);
    if (!WriteFileReplacing(output, image)) return Fail("cannot write " + output);
    return 0;
}

int List(const std::string& path) {
    std::vector<uint8_t> image;
    if (!ReadWholeFile(path, &image)) return Fail("cannot read " + path);
    std::string text, error;
    // The listing is gathered whole before it is printed, so a refused image puts nothing on
    // standard output.
    if (!cl3::ListContainer(image, &text, &error)) return Fail(path + ": " + error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Extract(const std::string& path, const std::string& file, const std::string& output) {
    std::vector<uint8_t> image, data;
    if (!ReadWholeFile(path, &image)) return Fail("cannot read " + path);
    std::string error;
    if (!cl3::ExtractFile(image, file, &data, &error)) return Fail(path + ": " + error);
    if (!WriteFileReplacing(output, data)) return Fail("cannot write " + output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, and list, the shortest command, needs 3. The exact counts
    // below send surplus words to the usage text instead of ignoring them.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "pack" && argc == 4) return Pack(argv[2], argv[3]);
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    return Usage();
}
