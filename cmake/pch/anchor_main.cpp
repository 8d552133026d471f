// An empty program: the target whose precompiled headers other programs reuse.
int main() { return 0; }
