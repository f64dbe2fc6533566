// Outlines: one dark brown, faded with the model.
void main()
{
    fragColor = vec4(0.42, 0.26, 0.23, voutColor.a * modColor.a);
}
