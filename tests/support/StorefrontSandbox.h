// A temporary storefront folder and cloud folder for one test: the environment
// points the storefront stand-in at them, and both are removed afterwards.
#pragma once

#include <string>

class StorefrontSandbox {
public:
    StorefrontSandbox();
    ~StorefrontSandbox();
    StorefrontSandbox(const StorefrontSandbox&) = delete;
    StorefrontSandbox& operator=(const StorefrontSandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string storefrontFolder() const { return root_ + "/data/velmoramiro"; }
    std::string cloudFolder() const { return root_ + "/cloud"; }

    // Whole content of a file below the root; empty when missing.
    static std::string ReadFile(const std::string& path);
    // Writes a file below the root, its folders made first.
    static void WriteFile(const std::string& path, const std::string& bytes);
    // Names of the entries of a folder, sorted.
    static std::string ListFolder(const std::string& path);

private:
    std::string root_;
};
