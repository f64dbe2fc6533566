// Primitives, textured: texel times colour; clear fragments are dropped.
void main()
{
    vec4 colour = texture(AlbedoTexture, voutTexCoord) * voutColor;
    if (colour.a <= 0.01) discard;
    fragColor = colour;
}
