// Flat: the interpolated colour.
void main()
{
    fragColor = voutColor;
}
