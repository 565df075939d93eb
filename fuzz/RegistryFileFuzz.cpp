// The settings file (Reduduz.reg): any bytes are read without fault, and a document that was read
// is written so that it reads back the same, and that text is written again byte for byte.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "settings/RegistryDocument.h"

namespace {

bool SameDocument(const reduduz::RegistryDocument& a, const reduduz::RegistryDocument& b)
{
    if (a.sections.size() != b.sections.size()) {
        return false;
    }
    for (std::size_t s = 0; s < a.sections.size(); ++s) {
        const auto& x = a.sections[s];
        const auto& y = b.sections[s];
        if (x.path != y.path || x.values.size() != y.values.size()) {
            return false;
        }
        for (std::size_t v = 0; v < x.values.size(); ++v) {
            if (x.values[v].name != y.values[v].name || x.values[v].type != y.values[v].type ||
                x.values[v].data != y.values[v].data) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reduduz;
    const RegistryParse parsed = ParseRegistryDocument(fuzz::AsText({data, size}));
    if (!parsed.document) {
        fuzz::Check(!parsed.problem.empty(), "a text that is not ours says why");
        return 0;
    }
    const std::string written = SerializeRegistryDocument(*parsed.document);
    const RegistryParse again = ParseRegistryDocument(written);
    fuzz::Check(again.document.has_value(), "what the writer wrote is read back");
    fuzz::Check(SameDocument(*parsed.document, *again.document), "the document reads back the same");
    fuzz::Check(SerializeRegistryDocument(*again.document) == written, "the document is written the same again");
    return 0;
}
