// Program entry of Cmx2: hands the process to the engine.
int main(int argc, char **argv)
{
    return 0;
}
