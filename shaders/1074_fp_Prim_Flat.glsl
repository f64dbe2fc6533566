// Primitives, flat: the vertex colour.
void main()
{
    fragColor = voutColor;
}
