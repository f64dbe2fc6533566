// One layer tinted by the part colour; clear texels are dropped.
void main()
{
    vec4 colour = texture(AlbedoTexture, voutTexCoord) * ParamColorAll;
    if (colour.a <= 0.01) discard;
    fragColor = colour;
}
