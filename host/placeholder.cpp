// Temporary: keeps host_lib non-empty until the hosts land.
namespace host {
int placeholder() { return 0; }
}
