// The front ends' one shared fact about themselves.
namespace host {
extern const char kVersion[] = "retrace 1.0";
}
