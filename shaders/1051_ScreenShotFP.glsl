// Screenshot reduction: the picture, fully opaque.
void main()
{
    fragColor = vec4(texture(AlbedoTexture, voutTexCoord).rgb, 1.0);
}
